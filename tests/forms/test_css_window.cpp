#include "ReferenceWindows.h"

#include <QTest>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

class CssWindow : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        // Four entries: a duplicate, one without a description, and an empty one.
        folder.write("CSS.txt", "color\r\nfont\r\n\r\ncolor");
        folder.write("Data-CSS/color.txt", cp("Цвет текста\nвторая строка"));
        folder.write("Data-CSS/.txt", "nameless");
    }
};

TEST_F(CssWindow, LooksAsDesigned) {
    start();
    EXPECT_EQ(Form2->Caption, "CSS");
    EXPECT_EQ(Form2->pos(), QPoint(362, 183));
    EXPECT_EQ(Form2->ClientWidth, 497);
    EXPECT_EQ(Form2->ClientHeight, 210);
    EXPECT_EQ(Form2->BorderStyle, vcl::bsSingle);
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize()); // fixed size
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->ListBox1->geometry(), QRect(0, 0, 169, 201));
    EXPECT_EQ(Form2->Memo1->geometry(), QRect(168, 0, 329, 201));
    EXPECT_EQ(Form2->Memo1->ScrollBars, vcl::ssBoth);
    EXPECT_EQ(Form2->Memo1->wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(text(Form2->Memo1), "");
    EXPECT_THAT(entries(Form2->ListBox1), ElementsAre("color", "font", "", "color"));
    EXPECT_EQ(Form2->ListBox1->ItemIndex, -1);
    EXPECT_THAT(boxes.texts, IsEmpty());

    show(Form2);
    // The pane lies above the list in the one column they share.
    QWidget* atShared = Form2->ClientArea()->childAt(168, 100);
    EXPECT_TRUE(atShared == Form2->Memo1 || Form2->Memo1->isAncestorOf(atShared));
    EXPECT_EQ(tabFrom(Form2->ListBox1), Form2->Memo1);
    EXPECT_EQ(tabFrom(Form2->Memo1), Form2->ListBox1);
}

TEST_F(CssWindow, AFailedPickKeepsThePreviousDescription) {
    start();
    show(Form2);
    pick(Form2->ListBox1, 0);
    EXPECT_EQ(text(Form2->Memo1), cp("Цвет текста\r\nвторая строка"));
    pick(Form2->ListBox1, 1);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\Data-CSS\\font.txt")));
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 1);
    EXPECT_EQ(text(Form2->Memo1), cp("Цвет текста\r\nвторая строка"));
    // The empty entry's description is the file named by the extension alone.
    pick(Form2->ListBox1, 2);
    EXPECT_EQ(text(Form2->Memo1), "nameless");
    // Both "color" entries share one file.
    pick(Form2->ListBox1, 3);
    EXPECT_EQ(text(Form2->Memo1), cp("Цвет текста\r\nвторая строка"));
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(CssWindow, AFailedFirstPickLeavesThePaneEmpty) {
    start();
    show(Form2);
    pick(Form2->ListBox1, 1);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\Data-CSS\\font.txt")));
    EXPECT_EQ(text(Form2->Memo1), "");
}

TEST_F(CssWindow, KeyboardPicksShowDescriptions) {
    start();
    show(Form2);
    Form2->ListBox1->setFocus();
    QTest::keyClick(Form2->ListBox1, Qt::Key_End);
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 3);
    EXPECT_EQ(text(Form2->Memo1), cp("Цвет текста\r\nвторая строка"));
    QTest::keyClick(Form2->ListBox1, Qt::Key_Up);
    EXPECT_EQ(text(Form2->Memo1), "nameless");
    // Backspace with nothing typed picks the first entry.
    QTest::keyClick(Form2->ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 0);
    EXPECT_EQ(text(Form2->Memo1), cp("Цвет текста\r\nвторая строка"));
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(CssWindow, ADescriptionTooLargeForThePaneKeepsThePreviousOne) {
    start();
    show(Form2);
    pick(Form2->ListBox1, 2);
    Form2->Memo1->setCapacity(10);
    pick(Form2->ListBox1, 0);
    EXPECT_THAT(boxes.texts, ElementsAre("Text exceeds memo capacity."));
    EXPECT_EQ(text(Form2->Memo1), "nameless");
}

TEST_F(CssWindow, ListReadOnceDescriptionsAtEveryPick) {
    start();
    show(Form2);
    folder.write("CSS.txt", "color\r\nfont\r\n\r\ncolor\r\nmargin\r\n");
    folder.write("Data-CSS/color.txt", "edited");
    pick(Form2->ListBox1, 0);
    EXPECT_EQ(text(Form2->Memo1), "edited");
    EXPECT_EQ(Form2->ListBox1->Items->Count, 4);
    restart();
    EXPECT_EQ(Form2->ListBox1->Items->Count, 5);
}

TEST_F(CssWindow, HidingAndShowingKeepsListSelectionAndText) {
    start();
    show(Form2);
    pick(Form2->ListBox1, 0);
    Form2->Memo1->setFocus();
    QTest::keyClicks(Form2->Memo1, "typed ");
    const std::string shown = text(Form2->Memo1);
    Form2->Close();
    EXPECT_FALSE(Form2->isVisible());
    show(Form2);
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 0);
    EXPECT_EQ(text(Form2->Memo1), shown);
    EXPECT_NE(shown.find("typed "), std::string::npos);
    EXPECT_EQ(Form2->ListBox1->Items->Count, 4);
}

TEST_F(CssWindow, MissingListFileLeavesAnEmptyListForTheRun) {
    remove("CSS.txt");
    start();
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\CSS.txt")));
    show(Form2);
    EXPECT_EQ(Form2->ListBox1->Items->Count, 0);
    EXPECT_EQ(text(Form2->Memo1), "");
    // The list's keyboard search still raises the selection event, with nothing selected.
    Form2->ListBox1->setFocus();
    QTest::keyClick(Form2->ListBox1, Qt::Key_Backspace);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\CSS.txt"),
                                         "List index out of bounds (-1)"));
    EXPECT_EQ(text(Form2->Memo1), "");
}

TEST_F(CssWindow, EmptyListFileShowsNothingAndReportsNothing) {
    folder.write("CSS.txt", "");
    start();
    show(Form2);
    EXPECT_EQ(Form2->ListBox1->Items->Count, 0);
    EXPECT_EQ(text(Form2->Memo1), "");
    EXPECT_THAT(boxes.texts, IsEmpty());
}

} // namespace
