#include <vcl/Edit.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A pasted text with line breaks goes in only up to its first break, as in the edit boxes of
// the system the library comes from; a break in a tag name would split one add into several
// list entries and a name no file can have.
TEST(Edit, PasteStopsAtTheFirstLineBreak) {
    const std::pair<QString, std::string> rows[] = {
        {"ab\r\ncd\nef", "xab|"}, {"ab\ncd", "xab|"},   {"ab\rcd", "xab|"},
        {"\r\nab", "x|"},         {"plain", "xplain|"},
    };
    for (const auto& [clip, shown] : rows) {
        QWidget window;
        vcl::TEdit edit(&window, "Edit1");
        edit.Text = "x|";
        window.show();
        edit.setFocus();
        edit.setCursorPosition(1);
        QApplication::clipboard()->setText(clip);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(std::string(edit.Text), shown) << clip.toStdString();
    }
}

// As the edit boxes of the system the library comes from: the text is selected when the
// focus comes by keyboard or with its window, so that typing replaces it; a click places the
// caret, and coming back from another window or a context menu leaves the caret where it was.
TEST(Edit, FocusFromTheKeyboardSelectsTheText) {
    QWidget window;
    vcl::TEdit first(&window, "Edit1");
    vcl::TEdit second(&window, "Edit2");
    second.move(0, 40);
    first.setFocus(); // the first control of the tab order, before the window is shown
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(first.selectedText(), "Edit1");
    QTest::keyClicks(&first, "tag");
    EXPECT_EQ(std::string(first.Text), "tag");

    QTest::keyClick(&first, Qt::Key_Tab);
    EXPECT_EQ(second.selectedText(), "Edit2");
    QTest::keyClick(&second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(first.selectedText(), "tag");

    // A click places the caret and selects nothing.
    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(3, second.height() / 2));
    EXPECT_TRUE(second.hasFocus());
    EXPECT_EQ(second.selectedText(), "");

    // Away to another window and back: the caret is where it was.
    second.setCursorPosition(2);
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(second.hasFocus());
    EXPECT_EQ(second.selectedText(), "");
    EXPECT_EQ(second.cursorPosition(), 2);
}
