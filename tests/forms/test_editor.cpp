#include "Program.h"

#include <QApplication>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::Pair;

namespace {

class Editor : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\nb\r\na\r\n\r\nнет\r\nsub/c");
        library("Data/a.txt", "Тег a\r\nвторая строка");
        library("Data/b.txt", "Тег b\n");
        library("Data/.txt", "пустая");
        library("Data/sub/c.txt", "в подпапке");
        startShown();
    }
    std::string description() const { return Form1->Memo1->Text; }
};

TEST_F(Editor, ControlsSitWhereDesigned) {
    struct Row {
        QWidget* control;
        QRect bounds;
    };
    for (const Row& r :
         {Row{Form1->Panel1, {0, 417, 1014, 174}}, Row{Form1->ToolBar1, {0, 0, 1014, 29}},
          Row{Form1->DirectoryListBox1, {856, 0, 137, 25}}, Row{Form1->Memo2, {0, 29, 1014, 388}},
          Row{Form1->Memo1, {272, 0, 721, 177}}, Row{Form1->ListBox1, {0, 0, 273, 169}}}) {
        EXPECT_EQ(r.control->geometry(), r.bounds) << r.control->objectName().toStdString();
    }
    EXPECT_EQ(Form1->Label1->pos(), QPoint(424, 72));
    EXPECT_EQ(Form1->Label1->Caption.get(), base());

    // Stacked bottom to top, so the list is drawn over the pane and the pane over the label.
    // What comes on screen only when asked for, such as the find bar, is not there yet.
    auto order = [](QWidget* parent) {
        std::vector<std::string> names;
        for (QObject* child : parent->children())
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isHidden())
                names.push_back(child->objectName().toStdString());
        return names;
    };
    EXPECT_THAT(order(Form1->ClientArea()),
                ElementsAre("Panel1", "ToolBar1", "DirectoryListBox1", "Memo2"));
    EXPECT_THAT(order(Form1->Panel1), ElementsAre("Label1", "Memo1", "ListBox1"));

    // Tab order: the description pane, the list, the directory list, the editor pane.
    Form1->Memo1->setFocus();
    std::vector<QWidget*> reached;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_THAT(reached,
                ElementsAre(Form1->ListBox1, Form1->DirectoryListBox1, Form1->Memo2, Form1->Memo1));
    EXPECT_EQ(Form1->Memo2->ScrollBars.get(), vcl::ssBoth);
    EXPECT_EQ(Form1->Memo1->ScrollBars.get(), vcl::ssBoth);
}

TEST_F(Editor, ToolbarButtonsAndMenuAsDesigned) {
    struct Row {
        vcl::TToolButton* button;
        const char* caption;
        int left, width;
        bool enabled;
        Qt::CursorShape cursor;
    };
    for (const Row& r :
         {Row{Form1->ToolButton1, "Открыть", 0, 105, true, Qt::PointingHandCursor},
          Row{Form1->ToolButton2, "Сохранить", 105, 105, true, Qt::PointingHandCursor},
          Row{Form1->ToolButton4, "Помощь", 210, 105, true, Qt::WhatsThisCursor},
          Row{Form1->ToolButton3, "", 315, 6, false, Qt::ArrowCursor},
          Row{Form1->ToolButton8, "Выделить всё", 321, 105, true, Qt::ArrowCursor},
          Row{Form1->ToolButton13, "", 426, 8, false, Qt::ArrowCursor},
          Row{Form1->ToolButton5, "CSS", 434, 105, true, Qt::ArrowCursor},
          Row{Form1->ToolButton10, "Dhtml", 539, 105, true, Qt::ArrowCursor},
          Row{Form1->ToolButton11, "Об.Мод.IE", 644, 105, false, Qt::ArrowCursor},
          Row{Form1->ToolButton12, "Примеры скриптов", 749, 105, false, Qt::ArrowCursor}}) {
        SCOPED_TRACE(r.button->objectName().toStdString());
        EXPECT_EQ(r.button->text().toStdString(), r.caption);
        EXPECT_EQ(r.button->geometry(), QRect(r.left, 2, r.width, 21));
        EXPECT_EQ(r.button->isEnabled(), r.enabled);
        EXPECT_EQ(r.button->cursor().shape(), r.cursor);
    }
    auto labels = [](const std::vector<vcl::TMenuItem*>& items) {
        std::vector<std::string> out;
        for (auto* item : items)
            out.push_back(item->text().toStdString());
        return out;
    };
    EXPECT_THAT(labels(Form1->MainMenu1->items()),
                ElementsAre("Искать в базе данных",
                            "Добавить информацию о об теги ,которого тут нет", "?",
                            "Добавить тег в код", "Вставить основной код"));
    EXPECT_THAT(labels(Form1->N1->items()), ElementsAre("Тегов", "&CSS", "&Dhtml", "Об.Мод.&IE"));
    EXPECT_THAT(labels(Form1->N4->items()), ElementsAre("Об авторе", "О будущем программы"));

    // The greyed buttons cannot be pressed and the submenu items do nothing.
    QTest::mouseClick(Form1->ToolButton11, Qt::LeftButton);
    for (auto* item : Form1->N1->items())
        item->trigger();
    EXPECT_TRUE(boxes.texts.size() == 3u); // the CSS, help and syntax files of this library
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Editor, ButtonsAndMenuItemsShowTheirWindows) {
    click(Form1->ToolButton4);
    click(Form1->ToolButton5);
    click(Form1->ToolButton10);
    choose(Form1->N7);
    choose(Form1->N3);
    for (vcl::TForm* form : std::initializer_list<vcl::TForm*>{Form4, Form2, Form3, Form5, Form6})
        EXPECT_TRUE(form->isVisible()) << form->objectName().toStdString();
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(Editor, PickingATagShowsItsDescription) {
    pick(1);
    EXPECT_EQ(description(), "Тег b\r\n");
    pick(0);
    EXPECT_EQ(description(), "Тег a\r\nвторая строка");
    pick(2); // the same tag again
    EXPECT_EQ(description(), "Тег a\r\nвторая строка");
    pick(3); // an empty entry reads the file named by the extension alone
    EXPECT_EQ(description(), "пустая");
    pick(5);
    EXPECT_EQ(description(), "в подпапке");
    EXPECT_EQ(boxes.texts.size(), 3u);
}

TEST_F(Editor, AMissingDescriptionIsReportedAndThePaneLeftEmpty) {
    pick(0);
    boxes.texts.clear();
    pick(4);
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file " + base() + "\\Data\\нет.txt."));
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 4);
    EXPECT_EQ(description(), "");
}

TEST_F(Editor, KeyboardPicksReadTheFileAgain) {
    testing_support::KeyClock clock;
    Form1->ListBox1->setFocus();
    QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
    EXPECT_EQ(description(), "Тег a\r\nвторая строка");
    library("Data/a.txt", "changed");
    clock.pause();
    QTest::keyClick(Form1->ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(description(), "changed");
}

TEST_F(Editor, OpenLoadsTheChosenFileAndCancelChangesNothing) {
    library("docs/page.htm", "<p>Привет</p>\n");
    Form1->Memo2->Lines->Text = "old";
    answers = {folder.file("docs/page.htm"), std::nullopt};
    click(Form1->ToolButton1);
    EXPECT_EQ(Form1->Memo2->Text.get(), "<p>Привет</p>\r\n");
    click(Form1->ToolButton1);
    EXPECT_EQ(Form1->Memo2->Text.get(), "<p>Привет</p>\r\n");
    EXPECT_THAT(offered, ElementsAre(Pair("OpenDialog1", ""),
                                     Pair("OpenDialog1", folder.file("docs/page.htm"))));
    EXPECT_EQ(Form1->OpenDialog1->FileName.get(), folder.file("docs/page.htm"));
    EXPECT_EQ(boxes.texts.size(), 3u);
}

TEST_F(Editor, OpeningAMissingFileReportsItAndKeepsTheText) {
    Form1->Memo2->Lines->Text = "keep";
    answers = {folder.file("typed.htm")};
    click(Form1->ToolButton1);
    EXPECT_EQ(boxes.texts.back(), "Cannot open file " + folder.file("typed.htm") + ".");
    EXPECT_EQ(Form1->Memo2->Text.get(), "keep");
}

TEST_F(Editor, SaveWritesThePaneByteForByteUnderTheNameAsTyped) {
    library("docs/page.htm", "opened");
    Form1->Memo2->Lines->Text = "<b>Жирный</b>\r\nend";
    answers = {folder.file("docs/page.htm"), folder.file("out/noext"), std::nullopt,
               folder.file("out/noext")};
    QDir().mkpath(QString::fromStdString(folder.file("out")));
    click(Form1->ToolButton1); // open: the save dialog does not offer its name
    Form1->Memo2->Lines->Text = "<b>Жирный</b>\r\nend";
    click(Form1->ToolButton2);
    EXPECT_EQ(folder.read("out/noext"), "<b>\xc6\xe8\xf0\xed\xfb\xe9</b>\r\nend");
    click(Form1->ToolButton2); // cancelled
    Form1->Memo2->Lines->Clear();
    click(Form1->ToolButton2); // replaces without a question; an empty pane, an empty file
    EXPECT_EQ(folder.read("out/noext"), "");
    EXPECT_THAT(offered, ElementsAre(Pair("OpenDialog1", ""), Pair("SaveDialog1", ""),
                                     Pair("SaveDialog1", folder.file("out/noext")),
                                     Pair("SaveDialog1", folder.file("out/noext"))));
    EXPECT_FALSE(folder.exists("out/noext.htm"));
}

TEST_F(Editor, SaveIntoAMissingFolderReportsIt) {
    Form1->Memo2->Lines->Text = "text";
    answers = {folder.file("none/x.htm")};
    click(Form1->ToolButton2);
    EXPECT_EQ(boxes.texts.back(), "Cannot create file " + folder.file("none/x.htm") + ".");
    EXPECT_EQ(Form1->Memo2->Text.get(), "text");
}

TEST_F(Editor, DialogsAndTheDirectoryListMoveTheCurrentDirectoryButNotTheBase) {
    library("docs/page.htm", "x");
    QDir().mkpath(QString::fromStdString(folder.file("Data/deeper")));
    answers = {folder.file("docs/page.htm")};
    click(Form1->ToolButton1);
    EXPECT_EQ(QDir::currentPath().toStdString(), folder.file("docs"));
    pick(1);
    EXPECT_EQ(description(), "Тег b\r\n");

    QDir::setCurrent(QString::fromStdString(base()));
    auto* dirs = Form1->DirectoryListBox1;
    dirs->Directory = base();
    for (int row = 0; row < dirs->count(); ++row)
        if (dirs->entryPath(row) == folder.file("Data"))
            dirs->openEntry(row);
    EXPECT_EQ(QDir::currentPath().toStdString(), folder.file("Data"));
    EXPECT_EQ(Form1->Label1->Caption.get(), base());
    pick(0);
    EXPECT_EQ(description(), "Тег a\r\nвторая строка");
    EXPECT_EQ(boxes.texts.size(), 3u);
}

TEST_F(Editor, InsertBaseCodeReplacesTheTextOrReportsTheMissingFile) {
    Form1->Memo2->Lines->Text = "unsaved";
    choose(Form1->N8);
    EXPECT_EQ(boxes.texts.back(), "Cannot open file " + base() + "\\h.txt.");
    EXPECT_EQ(Form1->Memo2->Text.get(), "unsaved");
    library("h.txt", "<html>\r\n</html>");
    choose(Form1->N8);
    EXPECT_EQ(Form1->Memo2->Text.get(), "<html>\r\n</html>");
}

TEST_F(Editor, SelectAllSelectsTheEditorTextAndLeavesTheFocus) {
    Form1->Memo2->Lines->Text = "abc\r\ndef";
    Form1->Memo1->setFocus();
    click(Form1->ToolButton8);
    EXPECT_EQ(Form1->Memo2->selectedText(), "abc\r\ndef");
    EXPECT_TRUE(Form1->Memo1->hasFocus());
    Form1->Memo2->Lines->Clear();
    click(Form1->ToolButton8);
    EXPECT_EQ(Form1->Memo2->selectedText(), "");
}

TEST_F(Editor, ResizingKeepsTheBarsAndGivesTheRestToTheEditorPane) {
    Form1->ClientWidth = 1200;
    Form1->ClientHeight = 700;
    EXPECT_EQ(Form1->ToolBar1->geometry(), QRect(0, 0, 1200, 29));
    EXPECT_EQ(Form1->Panel1->geometry(), QRect(0, 526, 1200, 174));
    EXPECT_EQ(Form1->Memo2->geometry(), QRect(0, 29, 1200, 497));
    EXPECT_EQ(Form1->DirectoryListBox1->geometry(), QRect(856, 0, 137, 25));
    Form1->ClientHeight = 150;
    EXPECT_EQ(Form1->Memo2->height(), 0);
    EXPECT_EQ(Form1->Panel1->height(), 174);
}

class EmptyTagList : public testing_support::Program {};

TEST_F(EmptyTagList, BackspaceReportsAnIndexOutOfBoundsWithoutAFullStop) {
    library("Теги.txt", "");
    startShown();
    EXPECT_EQ(Form1->ListBox1->Items->Count, 0);
    boxes.texts.clear();
    Form1->ListBox1->setFocus();
    QTest::keyClick(Form1->ListBox1, Qt::Key_Backspace);
    EXPECT_THAT(boxes.texts, ElementsAre("List index out of bounds (-1)"));
    EXPECT_EQ(Form1->Memo1->Text.get(), "");
}

} // namespace
