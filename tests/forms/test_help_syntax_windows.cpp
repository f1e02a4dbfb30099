#include "ReferenceWindows.h"

#include <QTest>
#include <gmock/gmock.h>
#include <optional>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

struct FileCase {
    const char* what;
    std::optional<std::string> bytes; // none: the file is missing
    std::string shown;
};

class HelpAndSyntaxWindows : public testing_support::ReferenceWindows {
protected:
    void readAtStartUp(const std::string& name, vcl::TMemo* (*pane)(),
                       const std::vector<FileCase>& rows);
};

// Each row writes the file (or takes it away), starts the program and checks the pane.
void HelpAndSyntaxWindows::readAtStartUp(const std::string& name, vcl::TMemo* (*pane)(),
                                         const std::vector<FileCase>& rows) {
    for (const FileCase& row : rows) {
        SCOPED_TRACE(row.what);
        boxes.texts.clear();
        if (row.bytes)
            folder.write(name, *row.bytes);
        else
            remove(name);
        restart();
        EXPECT_EQ(text(pane()), row.shown);
        if (row.bytes)
            EXPECT_THAT(boxes.texts, IsEmpty());
        else
            EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\" + name)));
    }
}

TEST_F(HelpAndSyntaxWindows, HelpFilePresentEmptyOrMissing) {
    readAtStartUp("help.txt", [] { return Form4->Memo1; },
                  {
                      {"present", cp("Справка\nвторая\r\rпосле пустой"),
                       cp("Справка\r\nвторая\r\n\r\nпосле пустой")},
                      {"ends with a line break", "help\r\n", "help\r\n"},
                      {"empty", "", ""},
                      // The designed empty line stays.
                      {"missing", std::nullopt, "\r\n"},
                  });
}

TEST_F(HelpAndSyntaxWindows, SyntaxFilePresentEmptyOrMissing) {
    readAtStartUp("Тег.txt", [] { return Form5->Memo1; },
                  {
                      {"present", "<a href=\"\">\r\n\r\n<b>\n", "<a href=\"\">\r\n\r\n<b>\r\n"},
                      {"empty", "", ""},
                      // The designed text stays for the whole run.
                      {"missing", std::nullopt, "Memo1\r\n"},
                  });
}

TEST_F(HelpAndSyntaxWindows, StartedWithoutALibrary) {
    for (const char* name : {"Теги.txt", "Тег.txt", "help.txt", "CSS.txt"})
        remove(name);
    start();
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\Теги.txt"), cannotOpen("\\CSS.txt"),
                                         cannotOpen("\\help.txt"), cannotOpen("\\Тег.txt")));
    EXPECT_EQ(Form2->ListBox1->Items->Count, 0);
    EXPECT_EQ(text(Form4->Memo1), "\r\n");
    EXPECT_EQ(text(Form5->Memo1), "Memo1\r\n");
}

TEST_F(HelpAndSyntaxWindows, HelpPaneFillsTheWindowAndFollowsItsSize) {
    start();
    EXPECT_EQ(Form4->Caption, "Помощь");
    EXPECT_EQ(Form4->pos(), QPoint(192, 133));
    EXPECT_EQ(Form4->Width, 487);
    EXPECT_EQ(Form4->Height, 282);
    show(Form4);
    EXPECT_EQ(Form4->Memo1->geometry(), QRect(0, 0, 479, 255));
    EXPECT_EQ(Form4->Memo1->ScrollBars, vcl::ssBoth);
    EXPECT_EQ(Form4->Memo1->wrapModeOnScreen(), QsciScintilla::WrapNone);
    Form4->resize(600, 400);
    QTRY_COMPARE(Form4->Memo1->geometry(), QRect(QPoint(0, 0), Form4->ClientArea()->size()));
    EXPECT_EQ(Form4->ClientArea()->size(), QSize(600, 400));
}

TEST_F(HelpAndSyntaxWindows, SyntaxWindowLooksAsDesigned) {
    folder.write("Тег.txt", std::string(300, 'x') + " " + std::string(300, 'y') + "\r\n");
    start();
    EXPECT_EQ(Form5->Caption, "Form5");
    EXPECT_EQ(Form5->pos(), QPoint(190, 171));
    EXPECT_EQ(Form5->Width, 696);
    EXPECT_EQ(Form5->Height, 480);
    show(Form5);
    EXPECT_EQ(Form5->Memo1->geometry(), QRect(0, 0, 681, 305));
    EXPECT_EQ(Form5->Label1->Caption, "Нужный тег выделите и перекопируйте в код");
    EXPECT_EQ(Form5->Label1->pos(), QPoint(184, 328));
    EXPECT_EQ(Form5->Label1->height(), 13);
    EXPECT_EQ(Form5->Label1->width(),
              Form5->Label1->fontMetrics().horizontalAdvance(Form5->Label1->text()));
    EXPECT_EQ(Form5->Label1->focusPolicy(), Qt::NoFocus);
    // A long line wraps at the pane's width, with a vertical scroll bar only.
    EXPECT_EQ(Form5->Memo1->ScrollBars, vcl::ssVertical);
    EXPECT_EQ(Form5->Memo1->wrapModeOnScreen(), QsciScintilla::WrapWord);
    EXPECT_EQ(Form5->Memo1->SendScintilla(QsciScintilla::SCI_GETHSCROLLBAR), 0);
    EXPECT_EQ(Form5->Memo1->SendScintilla(QsciScintilla::SCI_GETVSCROLLBAR), 1);
    EXPECT_GT(Form5->Memo1->SendScintilla(QsciScintilla::SCI_WRAPCOUNT, 0UL), 1);
}

TEST_F(HelpAndSyntaxWindows, ReadOnceTypedTextKeptWhenHiddenAndShown) {
    start();
    show(Form4);
    show(Form5);
    folder.write("help.txt", "changed help\r\n");
    folder.write("Тег.txt", "<changed>\r\n");
    const std::pair<vcl::TForm*, vcl::TMemo*> panes[] = {{Form4, Form4->Memo1},
                                                         {Form5, Form5->Memo1}};
    for (const auto& [form, memo] : panes) {
        memo->setFocus();
        testing_support::type(memo, "Тип ");
        const std::string typed = text(memo);
        EXPECT_EQ(typed.find(cp("Тип ")), 0u);
        form->Close();
        EXPECT_FALSE(form->isVisible());
        show(form);
        EXPECT_EQ(text(memo), typed);
    }
    EXPECT_EQ(text(Form4->Memo1), cp("Тип ") + "help\r\n");
    EXPECT_EQ(text(Form5->Memo1), cp("Тип ") + "<a>\r\n");
    restart();
    EXPECT_EQ(text(Form4->Memo1), "changed help\r\n");
    EXPECT_EQ(text(Form5->Memo1), "<changed>\r\n");
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(HelpAndSyntaxWindows, SyntaxSelectedInThePaneIsCopiedIntoTheEditorPane) {
    folder.write("Тег.txt", "<a href=\"\">\r\n<b>\r\n");
    startShown();
    show(Form5);
    Form5->Memo1->setFocus();
    QTest::keyClick(Form5->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(Form5->Memo1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(Form5->Memo1, Qt::Key_C, Qt::ControlModifier);
    show(Form1);
    Form1->Memo2->Lines->Text = "";
    Form1->Memo2->setFocus();
    QTest::keyClick(Form1->Memo2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(Form1->Memo2), "<a href=\"\">");
    EXPECT_EQ(text(Form5->Memo1), "<a href=\"\">\r\n<b>\r\n");
    EXPECT_THAT(boxes.texts, IsEmpty());
}

} // namespace
