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
        {"ab\r\ncd\nef", "xab|"},
        {"ab\ncd", "xab|"},
        {"ab\rcd", "xab|"},
        {"\r\nab", "x|"},
        {"plain", "xplain|"},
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
