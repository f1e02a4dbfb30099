#include "Program.h"

#include <QAccessible>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::accessible;

namespace {

// The seven windows as a screen reader sees them, over a small library.
class Accessibility : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\nтаблица\r\nb");
        library("Data/таблица.txt", "Таблица: строки и ячейки");
        library("CSS.txt", "color\r\nmargin");
        library("Data-CSS/margin.txt", "Поля элемента");
        library("Sv.txt", "innerText\r\nid");
        library("Dhtml/id.txt", "Имя элемента");
        library("help.txt", "Помощь");
        library("Тег.txt", "<a>");
        start();
    }

    // What a client reads as a list's entries.
    static std::vector<std::string> entryNames(QObject* list) {
        std::vector<std::string> out;
        QAccessibleInterface* i = accessible(list);
        for (int row = 0; row < i->childCount(); ++row)
            out.push_back(i->child(row)->text(QAccessible::Name).toStdString());
        return out;
    }
    // A client's pick: the selection set through the list's interface.
    static void pickByName(QObject* list, const std::string& name) {
        QAccessibleInterface* i = accessible(list);
        for (int row = 0; row < i->childCount(); ++row)
            if (i->child(row)->text(QAccessible::Name).toStdString() == name) {
                EXPECT_TRUE(i->tableInterface()->selectRow(row));
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no entry " << name;
    }
    static void press(QObject* button) {
        accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
};

TEST_F(Accessibility, EveryControlHasItsRoleAndName) {
    constexpr int any = -1; // the count is the text pane's own business
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        std::string name;
        int children;
    };
    const Row rows[] = {
        {Form1, QAccessible::Window, "Тегоплёт v1.5", any},
        {Form1->MainMenu1, QAccessible::MenuBar, "", 5},
        {Form1->ToolBar1, QAccessible::ToolBar, "", 10},
        {Form1->ToolButton1, QAccessible::PushButton, "Открыть", 0},
        {Form1->ToolButton3, QAccessible::Separator, "", 0},
        {Form1->ToolButton12, QAccessible::PushButton, "Примеры скриптов", 0},
        {Form1->DirectoryListBox1, QAccessible::List, "Папки", any},
        {Form1->Memo2, QAccessible::EditableText, "Документ", any},
        {Form1->Panel1, QAccessible::Pane, "Справочник тегов", 3},
        {Form1->ListBox1, QAccessible::List, "Теги", 3},
        {Form1->Memo1, QAccessible::EditableText, "Описание тега", any},
        {Form1->Label1, QAccessible::StaticText, base(), 0},
        {Form2, QAccessible::Window, "CSS", any},
        {Form2->ListBox1, QAccessible::List, "Свойства CSS", 2},
        {Form2->Memo1, QAccessible::EditableText, "Описание CSS", any},
        {Form3, QAccessible::Window, "DHTML", any},
        {Form3->Button1, QAccessible::PushButton, "Свойства", 0},
        {Form3->Button2, QAccessible::PushButton, "Фильтр", 0},
        {Form3->Button3, QAccessible::PushButton, "События", 0},
        {Form3->ListBox1, QAccessible::List, "Записи DHTML", 0},
        {Form3->Memo1, QAccessible::EditableText, "Описание DHTML", any},
        {Form4, QAccessible::Window, "Помощь", any},
        {Form4->Memo1, QAccessible::EditableText, "Текст помощи", any},
        {Form5, QAccessible::Window, "Form5", any},
        {Form5->Memo1, QAccessible::EditableText, "Синтаксис тегов", any},
        {Form5->Label1, QAccessible::StaticText, "Нужный тег выделите и перекопируйте в код", 0},
        {Form6, QAccessible::Window, "Form6", any},
        {Form6->Label1, QAccessible::StaticText, "Тег", 0},
        {Form6->Edit1, QAccessible::EditableText, "Тег", 0},
        {Form6->Edit2, QAccessible::EditableText, "Расширинный синтаксикс", 0},
        {Form6->Memo1, QAccessible::EditableText, "Информация", any},
        {Form6->Button1, QAccessible::PushButton, "Добавить", 0},
        {Logo, QAccessible::Window, "Logo", any},
        {Logo->Panel1, QAccessible::Pane, "", 8},
        {Logo->Image1, QAccessible::Graphic, "HTML", 0},
        {Logo->Label7, QAccessible::StaticText, "Тегоплёт", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(
            (r.control->window()->objectName() + "." + r.control->objectName()).toStdString());
        QAccessibleInterface* i = accessible(r.control);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), r.role);
        EXPECT_EQ(i->text(QAccessible::Name).toStdString(), r.name);
        if (r.children != any) {
            EXPECT_EQ(i->childCount(), r.children);
        }
    }
}

TEST_F(Accessibility, TheAddTagWindowsLabelsNameTheirInputs) {
    for (auto [label, input] : {std::pair<vcl::TLabel*, QWidget*>{Form6->Label1, Form6->Edit1},
                                {Form6->Label2, Form6->Edit2},
                                {Form6->Label3, Form6->Memo1}}) {
        SCOPED_TRACE(label->objectName().toStdString());
        auto labelled = accessible(input)->relations(QAccessible::Label);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled.first().first, accessible(label));
        EXPECT_EQ(label->buddy(), input);
    }
}

// Without a mouse: every entry read by name, one picked, its description read in the pane.
TEST_F(Accessibility, AClientReadsEachListPicksAnEntryAndFindsItsDescription) {
    startShown();
    EXPECT_THAT(entryNames(Form1->ListBox1), ElementsAre("a", "таблица", "b"));
    pickByName(Form1->ListBox1, "таблица");
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1);
    EXPECT_EQ(Form1->Memo1->Text.get(), "Таблица: строки и ячейки");

    press(Form1->ToolButton5);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form2->isVisible(); }));
    EXPECT_THAT(entryNames(Form2->ListBox1), ElementsAre("color", "margin"));
    pickByName(Form2->ListBox1, "margin");
    EXPECT_EQ(Form2->Memo1->Text.get(), "Поля элемента");

    press(Form1->ToolButton10);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form3->isVisible(); }));
    EXPECT_THAT(entryNames(Form3->ListBox1), IsEmpty());
    press(Form3->Button1);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form3->ListBox1->Items->Count == 2; }));
    EXPECT_THAT(entryNames(Form3->ListBox1), ElementsAre("innerText", "id"));
    pickByName(Form3->ListBox1, "id");
    EXPECT_EQ(Form3->Memo1->Text.get(), "Имя элемента");

    // A pick whose description is missing is reported as a mouse pick would be.
    boxes.texts.clear();
    pickByName(Form1->ListBox1, "b");
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file " + base() + "\\Data\\b.txt."));
    EXPECT_EQ(Form1->Memo1->Text.get(), "");
}

} // namespace
