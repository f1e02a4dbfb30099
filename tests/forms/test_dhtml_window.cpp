#include "ReferenceWindows.h"

#include <QTest>

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

class DhtmlWindow : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        folder.write("Sv.txt", "innerText\r\nshared\r\n\r\n");
        folder.write("Filter.txt", "Alpha\rshared");
        folder.write("Event.txt", "onclick\nnoDescription\n");
        folder.write("Dhtml/innerText.txt", cp("Текст элемента"));
        folder.write("Dhtml/shared.txt", "one file for all categories\r\n");
        folder.write("Dhtml/Alpha.txt", "opacity");
        folder.write("Dhtml/onclick.txt", "click");
        folder.write("Dhtml/.txt", "nameless");
        start();
        show(Form3);
    }
};

TEST_F(DhtmlWindow, LooksAsDesignedAndReadsNothingAtStart) {
    EXPECT_EQ(Form3->Caption, "DHTML");
    EXPECT_EQ(Form3->pos(), QPoint(192, 129));
    EXPECT_EQ(Form3->Width, 707);
    EXPECT_EQ(Form3->Height, 508);
    EXPECT_EQ(Form3->BorderStyle, vcl::bsSizeable);
    const std::pair<vcl::TControl*, QRect> layout[] = {
        {Form3->Button1, {0, 0, 193, 49}},   {Form3->Button2, {200, 0, 217, 49}},
        {Form3->Button3, {424, 0, 257, 49}}, {Form3->ListBox1, {0, 56, 289, 385}},
        {Form3->Memo1, {297, 56, 400, 385}},
    };
    for (const auto& [control, rect] : layout)
        EXPECT_EQ(control->widget()->geometry(), rect) << control->Name();
    EXPECT_EQ(Form3->Button1->text(), QString("Свойства"));
    EXPECT_EQ(Form3->Button2->text(), QString("Фильтр"));
    EXPECT_EQ(Form3->Button3->text(), QString("События"));
    EXPECT_EQ(Form3->Memo1->ScrollBars, vcl::ssBoth);
    EXPECT_EQ(Form3->Memo1->wrapModeOnScreen(), QsciScintilla::WrapNone);
    // One empty line as designed, and an empty list until a category is chosen.
    EXPECT_EQ(text(Form3->Memo1), "\r\n");
    EXPECT_EQ(Form3->ListBox1->Items->Count, 0);
    EXPECT_THAT(boxes.texts, IsEmpty());

    EXPECT_EQ(tabFrom(Form3->Button1), Form3->Button2);
    EXPECT_EQ(tabFrom(Form3->Button2), Form3->Button3);
    EXPECT_EQ(tabFrom(Form3->Button3), Form3->ListBox1);
    EXPECT_EQ(tabFrom(Form3->ListBox1), Form3->Memo1);
    EXPECT_EQ(tabFrom(Form3->Memo1), Form3->Button1);

    // Nothing follows the window's size.
    Form3->Width = 900;
    EXPECT_EQ(Form3->Memo1->geometry(), QRect(297, 56, 400, 385));
}

TEST_F(DhtmlWindow, EachCategoryFillsTheListFromItsFile) {
    press(Form3->Button1);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("innerText", "shared", ""));
    press(Form3->Button2);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("Alpha", "shared"));
    press(Form3->Button3);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("onclick", "noDescription"));
    EXPECT_EQ(Form3->ListBox1->ItemIndex, -1);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(DhtmlWindow, SwitchingCategoriesKeepsTheDescription) {
    press(Form3->Button1);
    pick(Form3->ListBox1, 0);
    EXPECT_EQ(text(Form3->Memo1), cp("Текст элемента"));
    press(Form3->Button3);
    EXPECT_EQ(Form3->ListBox1->ItemIndex, -1);
    EXPECT_EQ(text(Form3->Memo1), cp("Текст элемента"));
    // The category already shown is read again, and its selection goes.
    pick(Form3->ListBox1, 0);
    folder.write("Event.txt", "onclick\r\nonload\r\nnoDescription\r\n");
    press(Form3->Button3);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("onclick", "onload", "noDescription"));
    EXPECT_EQ(Form3->ListBox1->ItemIndex, -1);
    EXPECT_EQ(text(Form3->Memo1), "click");
}

TEST_F(DhtmlWindow, OneDescriptionFolderForAllCategories) {
    press(Form3->Button1);
    pick(Form3->ListBox1, 1);
    const std::string fromProperties = text(Form3->Memo1);
    press(Form3->Button2);
    pick(Form3->ListBox1, 1);
    EXPECT_EQ(fromProperties, "one file for all categories\r\n");
    EXPECT_EQ(text(Form3->Memo1), fromProperties);
    // The empty entry's description is the file named by the extension alone.
    press(Form3->Button1);
    pick(Form3->ListBox1, 2);
    EXPECT_EQ(text(Form3->Memo1), "nameless");
}

TEST_F(DhtmlWindow, AMissingListFileAfterAnotherCategoryLeavesAnEmptyList) {
    press(Form3->Button2);
    pick(Form3->ListBox1, 0);
    remove("Sv.txt");
    press(Form3->Button1);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\Sv.txt")));
    EXPECT_EQ(Form3->ListBox1->Items->Count, 0);
    EXPECT_EQ(text(Form3->Memo1), "opacity");
}

TEST_F(DhtmlWindow, BackspaceInTheEmptyListEmptiesThePaneAndFails) {
    Form3->ListBox1->setFocus();
    QTest::keyClick(Form3->ListBox1, Qt::Key_Backspace);
    EXPECT_THAT(boxes.texts, ElementsAre("List index out of bounds (-1)"));
    EXPECT_EQ(text(Form3->Memo1), "");
}

} // namespace
