#include "ReferenceWindows.h"

#include <forms/LibrarySearch.h>

#include <QAccessible>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::cp;

namespace {

// The searches of the library, driven from the keyboard over a small library.
class LibrarySearch : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\ntable\r\ntd");
        library("Тег.txt", "<a>");
        library("help.txt", "help");
        library("Data/a.txt", "a — ссылка");
        library("Data/table.txt", "table — таблица\r\nСтроки и ячейки.");
        library("Data/td.txt", "td — ячейка таблицы");
        library("CSS.txt", "color\r\nbackground-color");
        library("Data-CSS/color.txt", "color — цвет текста");
        library("Data-CSS/background-color.txt", "background-color — цвет фона\r\nЁлочка.");
        library("Sv.txt", "innerText");
        library("Filter.txt", "Alpha");
        library("Event.txt", "onclick");
        library("Dhtml/innerText.txt", "innerText — текст элемента");
        library("Dhtml/Alpha.txt", "Alpha — прозрачность");
        library("Dhtml/onclick.txt", "onclick — щелчок мышью");
        start();
        Form1->Show();
        QApplication::setActiveWindow(Form1);
    }

    // The menu "Искать в базе данных", opened from the keyboard, and then keys in it.
    static void searchMenu(std::initializer_list<Qt::Key> keys) {
        key(Qt::Key_F10);
        key(Qt::Key_Down);
        for (Qt::Key k : keys)
            key(k);
    }
    // The window that came up, active as the desktop makes it.
    static void activated(vcl::TForm* window) {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
    }
    // What the results list shows, top to bottom.
    static std::vector<std::string> rows(TLibrarySearch* search) {
        std::vector<std::string> out;
        for (int i = 0; i < search->ListBox1->count(); ++i)
            out.push_back(search->ListBox1->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(LibrarySearch, TheMenuLettersOpenTheSearchesAndEnterShowsAResultInItsOwnWindow) {
    // C: the CSS search, the field ready for typing.
    searchMenu({Qt::Key_C});
    activated(CssSearch);
    EXPECT_EQ(CssSearch->windowTitle(), "Поиск по CSS");
    ASSERT_EQ(focus(), CssSearch->Edit1);
    EXPECT_THAT(rows(CssSearch), IsEmpty());
    testing_support::type(focus(), "ЦВЕТ");
    EXPECT_THAT(rows(CssSearch),
                ElementsAre("color — цвет текста", "background-color — цвет фона"));
    EXPECT_EQ(CssSearch->Label2->Caption.get(), "Найдено: 2 (по имени: 0). Открыть — Enter.");
    // Down into the results and Up from the first back to the field.
    key(Qt::Key_Down);
    ASSERT_EQ(focus(), CssSearch->ListBox1);
    EXPECT_EQ(CssSearch->ListBox1->ItemIndex.get(), 0);
    key(Qt::Key_Up);
    ASSERT_EQ(focus(), CssSearch->Edit1);
    // Down, down once more, Enter: the entry in the CSS window.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->ListBox1->ItemIndex.get(), 1);
    EXPECT_EQ(text(Form2->Memo1), cp("background-color — цвет фона\r\nЁлочка."));

    // D: the DHTML search; Enter in the field shows the first result, in its category.
    QApplication::setActiveWindow(Form1);
    searchMenu({Qt::Key_D});
    activated(DhtmlSearch);
    testing_support::type(focus(), "щелч");
    EXPECT_THAT(rows(DhtmlSearch), ElementsAre("onclick — щелчок мышью (События)"));
    key(Qt::Key_Return);
    EXPECT_TRUE(Form3->isVisible());
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("onclick"));
    EXPECT_EQ(Form3->ListBox1->ItemIndex.get(), 0);
    EXPECT_EQ(text(Form3->Memo1), cp("onclick — щелчок мышью"));

    // "Тегов" is the first item, without a letter: Enter. A tag is typed as written.
    QApplication::setActiveWindow(Form1);
    searchMenu({Qt::Key_Return});
    activated(TagSearch);
    testing_support::type(focus(), "<td>");
    EXPECT_THAT(rows(TagSearch), ElementsAre("td — ячейка таблицы"));
    key(Qt::Key_Return);
    EXPECT_EQ(Form1->ListBox1->ItemIndex.get(), 2);
    EXPECT_EQ(text(Form1->Memo1), cp("td — ячейка таблицы"));
    // "Об.Мод.IE" still does nothing.
    QApplication::setActiveWindow(Form1);
    searchMenu({Qt::Key_I});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(LibrarySearch, NamesComeFirstThenTheFirstLinesThenTheRestOfTheDescriptions) {
    librarySearch::show(core::search::Part::Tags);
    activated(TagSearch);
    struct Row {
        const char* typed;
        std::vector<std::string> shown;
    };
    for (const Row& r : {Row{"ячейк", {"td — ячейка таблицы", "table — таблица"}},
                         Row{"T", {"table — таблица", "td — ячейка таблицы"}},
                         Row{"таблица", {"table — таблица"}}, Row{"нет такого", {}}}) {
        SCOPED_TRACE(r.typed);
        TagSearch->Edit1->clear();
        testing_support::type(TagSearch->Edit1, r.typed);
        EXPECT_EQ(rows(TagSearch), r.shown);
    }
    EXPECT_EQ(TagSearch->Label2->Caption.get(), "Ничего не найдено.");
    // With or without ё, either way round.
    librarySearch::show(core::search::Part::Css);
    testing_support::type(CssSearch->Edit1, "елочк");
    EXPECT_THAT(rows(CssSearch), ElementsAre("background-color — цвет фона"));
}

// A screen reader reads each result and, as the list's description, what was found.
TEST_F(LibrarySearch, AScreenReaderReadsTheResultsAndTheCount) {
    librarySearch::show(core::search::Part::Tags);
    testing_support::type(TagSearch->Edit1, "t");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(TagSearch->ListBox1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "Найденное");
    EXPECT_EQ(list->text(QAccessible::Description), "Найдено: 2 (по имени: 2). Открыть — Enter.");
    std::vector<std::string> read;
    for (int i = 0; i < list->childCount(); ++i)
        read.push_back(list->child(i)->text(QAccessible::Name).toStdString());
    EXPECT_THAT(read, ElementsAre("table — таблица", "td — ячейка таблицы"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(TagSearch->Edit1)->text(QAccessible::Name),
              "Искать имя или слова");
}

TEST_F(LibrarySearch, WhatTheAddTagWindowWritesIsFoundAtOnce) {
    librarySearch::show(core::search::Part::Tags);
    testing_support::type(TagSearch->Edit1, "бегущ");
    EXPECT_THAT(rows(TagSearch), IsEmpty());
    show(Form6);
    Form6->Edit1->Text = "marquee";
    Form6->Memo1->Text = "marquee — бегущая строка";
    press(Form6->Button1);
    ASSERT_THAT(boxes.texts, IsEmpty());
    EXPECT_THAT(rows(TagSearch), ElementsAre("marquee — бегущая строка"));
    // Its window lists it only from the next start, and says so without a box.
    TagSearch->ListBox1->ItemIndex = 0;
    QTest::keyClick(TagSearch->ListBox1, Qt::Key_Return);
    EXPECT_EQ(TagSearch->Label2->Caption.get(), "«marquee» появится в списке после перезапуска.");
    EXPECT_EQ(Form1->ListBox1->ItemIndex.get(), -1);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(LibrarySearch, AListThatCannotBeReadIsNamedAndTheRestIsSearched) {
    remove("Filter.txt");
    librarySearch::show(core::search::Part::Dhtml);
    testing_support::type(DhtmlSearch->Edit1, "текст");
    EXPECT_THAT(rows(DhtmlSearch), ElementsAre("innerText — текст элемента (Свойства)"));
    EXPECT_THAT(DhtmlSearch->Label2->Caption.get(),
                HasSubstr(" Не прочитан список " + base() + "\\Filter.txt."));
    EXPECT_THAT(boxes.texts, IsEmpty());
}

// Esc puts away every window that is looked at; in the add-tag window it does nothing.
TEST_F(LibrarySearch, EscHidesAReferenceWindowButNotTheAddTagWindow) {
    librarySearch::show(core::search::Part::Css);
    struct Row {
        vcl::TForm* window;
        QWidget* control;
        bool hides;
    };
    for (const Row& r :
         {Row{Form2, Form2->Memo1, true}, Row{Form3, Form3->ListBox1, true},
          Row{Form4, Form4->Memo1, true}, Row{Form5, Form5->Memo1, true},
          Row{CssSearch, CssSearch->Edit1, true}, Row{CssSearch, CssSearch->ListBox1, true},
          Row{Form6, Form6->Memo1, false}, Row{Form6, Form6->Edit1, false}}) {
        SCOPED_TRACE(r.control->objectName().toStdString() + " of " +
                     r.window->objectName().toStdString());
        show(r.window);
        QApplication::setActiveWindow(r.window);
        r.control->setFocus();
        QTest::keyClick(r.control, Qt::Key_Escape);
        EXPECT_EQ(r.window->isVisible(), !r.hides);
    }
    EXPECT_TRUE(Form1->isVisible());
}

} // namespace
