#include "ReferenceWindows.h"

#include <QTest>

#include <gmock/gmock.h>

// What the CSS and DHTML windows do alike: a list from a list file, and at every pick the
// entry's description from the description folder. They differ in when the list is read
// (once at start, or at a category button) and in whether a pick empties the pane first.
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

struct Window {
    const char* name;
    vcl::TForm* (*form)();
    vcl::TListBox* (*list)();
    vcl::TMemo* (*memo)();
    const char* listFile;
    const char* descriptions;
    // Brings the list up once the window is shown.
    void (*fill)();
    // The list is read once, when the window is created; else at every fill.
    bool listReadAtStart;
    // A pick empties the pane before it reads, so a failed one leaves it empty.
    bool pickEmptiesThePane;
    const char* designedText;
};
void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

const Window kCss{
    "Css",
    [] { return static_cast<vcl::TForm*>(Form2); },
    [] { return Form2->ListBox1; },
    [] { return Form2->Memo1; },
    "CSS.txt",
    "Data-CSS",
    [] {},
    true,
    false,
    "",
};

const Window kDhtml{
    "Dhtml",
    [] { return static_cast<vcl::TForm*>(Form3); },
    [] { return Form3->ListBox1; },
    [] { return Form3->Memo1; },
    "Sv.txt",
    "Dhtml",
    [] { QTest::mouseClick(Form3->Button1, Qt::LeftButton); },
    false,
    true,
    "\r\n",
};

class DescriptionWindow : public testing_support::ReferenceWindows,
                          public testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        // Four entries: a duplicate, one without a description, and an empty one.
        folder.write(w().listFile, "color\r\nfont\r\n\r\ncolor");
        folder.write(described("color"), cp("Цвет текста\nвторая строка"));
        folder.write(described(""), "nameless");
    }

    const Window& w() const { return GetParam(); }
    std::string described(const std::string& entry) const {
        return std::string(w().descriptions) + "/" + entry + ".txt";
    }
    std::string missingDescription(const std::string& entry) const {
        return cannotOpen("\\" + std::string(w().descriptions) + "\\" + entry + ".txt");
    }
    // Started and shown, with the list brought up.
    void open() {
        start();
        show(w().form());
        w().fill();
    }
    vcl::TListBox* list() const { return w().list(); }
    std::string shown() const { return text(w().memo()); }
    // What the pane holds after a failed pick that followed one of shown.
    std::string afterAFailedPick(const std::string& before) const {
        return w().pickEmptiesThePane ? std::string() : before;
    }

    const std::string color = cp("Цвет текста\r\nвторая строка");
};

TEST_P(DescriptionWindow, EveryPickReadsTheEntrysDescription) {
    open();
    EXPECT_THAT(entries(list()), ElementsAre("color", "font", "", "color"));
    EXPECT_EQ(list()->ItemIndex, -1);
    pick(list(), 0);
    EXPECT_EQ(shown(), color);
    pick(list(), 1);
    EXPECT_THAT(boxes.texts, ElementsAre(missingDescription("font")));
    EXPECT_EQ(list()->ItemIndex, 1);
    EXPECT_EQ(shown(), afterAFailedPick(color));
    // The empty entry's description is the file named by the extension alone.
    pick(list(), 2);
    EXPECT_EQ(shown(), "nameless");
    // Both "color" entries share one file.
    pick(list(), 3);
    EXPECT_EQ(shown(), color);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_P(DescriptionWindow, AFailedFirstPickLeavesThePaneEmpty) {
    open();
    pick(list(), 1);
    EXPECT_THAT(boxes.texts, ElementsAre(missingDescription("font")));
    EXPECT_EQ(shown(), "");
}

TEST_P(DescriptionWindow, KeyboardPicksShowDescriptions) {
    open();
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(list()->ItemIndex, 3);
    EXPECT_EQ(shown(), color);
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(shown(), "nameless");
    // Backspace with nothing typed picks the first entry.
    QTest::keyClick(list(), Qt::Key_Backspace);
    EXPECT_EQ(list()->ItemIndex, 0);
    EXPECT_EQ(shown(), color);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_P(DescriptionWindow, ADescriptionTooLargeForThePaneIsNotShown) {
    open();
    pick(list(), 2);
    w().memo()->setCapacity(10);
    pick(list(), 0);
    EXPECT_THAT(boxes.texts, ElementsAre("Text exceeds memo capacity."));
    EXPECT_EQ(shown(), afterAFailedPick("nameless"));
}

TEST_P(DescriptionWindow, DescriptionsAreReadAtEveryPickTheListOnlyWhenItIsFilled) {
    open();
    folder.write(w().listFile, "color\r\nfont\r\n\r\ncolor\r\nmargin\r\n");
    folder.write(described("color"), "edited");
    pick(list(), 0);
    EXPECT_EQ(shown(), "edited");
    EXPECT_EQ(list()->Items->Count, 4);
    if (w().listReadAtStart)
        restart();
    else
        w().fill();
    EXPECT_EQ(list()->Items->Count, 5);
}

TEST_P(DescriptionWindow, HidingAndShowingKeepsListSelectionAndText) {
    open();
    pick(list(), 0);
    w().memo()->setFocus();
    QTest::keyClicks(w().memo(), "typed ");
    const std::string before = shown();
    w().form()->Close();
    EXPECT_FALSE(w().form()->isVisible());
    show(w().form());
    EXPECT_EQ(list()->ItemIndex, 0);
    EXPECT_EQ(shown(), before);
    EXPECT_NE(before.find("typed "), std::string::npos);
    EXPECT_THAT(entries(list()), ElementsAre("color", "font", "", "color"));
}

TEST_P(DescriptionWindow, AMissingListFileLeavesAnEmptyList) {
    remove(w().listFile);
    open();
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\" + std::string(w().listFile))));
    EXPECT_EQ(list()->Items->Count, 0);
    EXPECT_EQ(shown(), w().designedText);
    // The list's keyboard search still raises the selection event, with nothing selected.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Backspace);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\" + std::string(w().listFile)),
                                         "List index out of bounds (-1)"));
    EXPECT_EQ(shown(), "");
}

TEST_P(DescriptionWindow, AnEmptyListFileShowsNothingAndReportsNothing) {
    folder.write(w().listFile, "");
    open();
    EXPECT_EQ(list()->Items->Count, 0);
    EXPECT_EQ(shown(), w().designedText);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, DescriptionWindow, testing::Values(kCss, kDhtml),
                         [](const testing::TestParamInfo<Window>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
