#include "Support.h"

#include <vcl/ListBox.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <core/Cp1251.h>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing_support::ErrorBoxes;
using testing_support::Folder;
using testing_support::KeyClock;

namespace {

class ListBox : public testing::Test {
protected:
    ListBox() {
        window.resize(300, 300);
        list = new vcl::TListBox(&window, "ListBox1");
        list->SetBounds(0, 0, 273, 169);
        list->OnClick = [this](vcl::TObject* sender) {
            EXPECT_EQ(sender, list);
            clicks.push_back(list->ItemIndex);
        };
        window.show();
        QApplication::setActiveWindow(&window);
        list->setFocus();
        QApplication::setKeyboardInputInterval(200);
    }

    void fill(const std::string& bytes) {
        folder.write("list.txt", bytes);
        list->Items->LoadFromFile(folder.file("list.txt"));
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->Items->Count; ++i)
            out.push_back(list->Items->Strings[i]);
        return out;
    }
    void pause() { clock.pause(); }

    KeyClock clock;
    Folder folder;
    QWidget window;
    vcl::TListBox* list;
    std::vector<int> clicks;
};

TEST_F(ListBox, FillsWithEveryLineInFileOrderAndSelectsNothing) {
    fill("b\r\na\r\n\r\nb\n\xf2\xe5\xe3\r\n");
    EXPECT_THAT(entries(), ElementsAre("b", "a", "", "b", "\xf2\xe5\xe3"));
    EXPECT_EQ(list->ItemIndex, -1);
    EXPECT_EQ(list->model()->data(list->model()->index(4, 0)).toString(), "тег");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ListBox, ARefillClearsTheSelection) {
    fill("a\r\nb");
    list->ItemIndex = 1;
    fill("c");
    EXPECT_THAT(entries(), ElementsAre("c"));
    EXPECT_EQ(list->ItemIndex, -1);
}

TEST_F(ListBox, IndexOutsideTheEntriesFails) {
    fill("a");
    for (int index : {-1, 1}) {
        try {
            (void)list->Items->Strings[index];
            ADD_FAILURE() << index;
        } catch (const core::EListError& e) {
            EXPECT_EQ(e.message(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST_F(ListBox, MissingFileLeavesTheList) {
    fill("a\r\nb");
    EXPECT_THROW(list->Items->LoadFromFile(folder.file("none.txt")), core::EFOpenError);
    EXPECT_THAT(entries(), ElementsAre("a", "b"));
}

TEST_F(ListBox, RefusedEntryKeepsTheOnesBefore) {
    list->setEntryLimit(2);
    try {
        fill("a\r\nb\r\nc");
        ADD_FAILURE() << "no failure";
    } catch (const core::EOutOfResources& e) {
        EXPECT_EQ(e.message(), "Unable to insert a line");
    }
    EXPECT_THAT(entries(), ElementsAre("a", "b"));
}

TEST_F(ListBox, NavigationKeysSelectAndReport) {
    fill("a\r\nb\r\nc\r\nd");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_End); // no change, no event
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_PageDown);
    QTest::keyClick(list, Qt::Key_Left); // left and right move as up and down do
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_THAT(clicks, ElementsAre(0, 1, 3, 2, 0, 3, 2, 3));
}

TEST_F(ListBox, MouseClickOnAnEntryReports) {
    fill("a\r\nb\r\nc");
    QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 160)); // below the entries
    EXPECT_THAT(clicks, ElementsAre(1, 1));
}

TEST_F(ListBox, OnlyALeftPickMovesTheSelectionAndCtrlKeepsIt) {
    fill("a\r\nb\r\nc");
    auto at = [this](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    struct Step {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int row;
        int selected; // afterwards
    };
    for (const Step& s :
         {Step{Qt::LeftButton, {}, 1, 1}, Step{Qt::LeftButton, Qt::ControlModifier, 1, 1},
          Step{Qt::RightButton, {}, 2, 1}, Step{Qt::MiddleButton, {}, 0, 1}}) {
        QTest::mouseClick(list->viewport(), s.button, s.modifiers, at(s.row));
        EXPECT_EQ(list->ItemIndex, s.selected) << s.button << " on " << s.row;
    }
    EXPECT_THAT(clicks, ElementsAre(1, 1));
}

TEST_F(ListBox, ADragReportsTheEntryItEndsOn) {
    fill("a\r\nb\r\nc\r\nd");
    auto at = [this](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    auto drag = [this](QPoint from, QPoint to) {
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), list->viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    };
    drag(at(0), at(2));
    EXPECT_EQ(list->ItemIndex, 2);
    drag(at(2), at(2) + QPoint(3, 0)); // a press that stays on its entry reports once
    EXPECT_THAT(clicks, ElementsAre(0, 2, 2));
}

TEST_F(ListBox, TypedLettersSelectTheEntryThatBeginsWithThem) {
    fill(core::cp1251::encodeFromUtf8("body\r\nb\r\nbr\r\nbutton\r\nтаблица\r\nтег"));
    QTest::keyClicks(list, "BR");
    pause();
    testing_support::type(list, "Те");
    pause();
    QTest::keyClicks(list, "x"); // nothing begins with it
    pause();
    QTest::keyClicks(list, "b");
    EXPECT_THAT(clicks, ElementsAre(0, 2, 4, 5, 0));
}

TEST_F(ListBox, ALetterWithinThePauseGoesOnWithTheSearch) {
    fill("ba\r\nbb\r\nbc");
    const std::chrono::milliseconds pauseLength(QApplication::keyboardInputInterval());
    QTest::keyClicks(list, "b");
    clock.advance(pauseLength); // no longer than the pause: "bc"
    QTest::keyClicks(list, "c");
    clock.advance(pauseLength + std::chrono::milliseconds(1)); // longer: "b" anew, past "bc"
    QTest::keyClicks(list, "b");
    EXPECT_THAT(clicks, ElementsAre(0, 2, 0));
}

TEST_F(ListBox, BackspaceAfterAPauseSelectsTheFirstEntry) {
    fill("a\r\nb\r\nc");
    list->ItemIndex = 2;
    pause();
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_THAT(clicks, ElementsAre(0));
    EXPECT_EQ(list->ItemIndex, 0);
}

TEST_F(ListBox, BackspaceInAnEmptyListReportsNoSelection) {
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClicks(list, "a");
    EXPECT_THAT(clicks, ElementsAre(-1));
}

TEST_F(ListBox, HundredThousandEntriesFillAtOnce) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "tag" + std::to_string(i) + "\r\n";
    fill(bytes);
    EXPECT_EQ(list->Items->Count, 100000);
    EXPECT_EQ(list->Items->Strings[99999], "tag99999");
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_THAT(clicks, ElementsAre(99999));
}

} // namespace

TEST_F(ListBox, AHugeEntryIsDrawnByItsBeginningAndPickedWhole) {
    // Only the part of an entry that could ever show is decoded for drawing, and that part
    // still runs far past the list's edge; the entry the handlers get is the whole line.
    const std::string huge = "\xf2\xe5\xe3 " + std::string(2 << 20, 'i') + " end";
    fill("first\r\n" + huge + "\r\nlast\r\n");
    QString shown = list->model()->data(list->model()->index(1, 0)).toString();
    EXPECT_TRUE(QString::fromStdString(core::cp1251::decodeToUtf8(huge)).startsWith(shown));
    EXPECT_GT(list->fontMetrics().horizontalAdvance(shown), 8 * list->viewport()->width());
    EXPECT_EQ(list->model()->data(list->model()->index(2, 0)).toString(), "last");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(list->ItemIndex, 1);
    EXPECT_EQ(list->Items->Strings[1], huge);
    EXPECT_THAT(clicks, ElementsAre(1));
}
