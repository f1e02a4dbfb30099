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
    EXPECT_EQ(Form2->Memo1->wrapModeOnScreen(), QsciScintilla::WrapNone);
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

} // namespace
