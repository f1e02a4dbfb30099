#pragma once

#include "Program.h"

#include <core/Cp1251.h>

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

// UTF-8 text in the Windows-1251 bytes that library files hold.
inline std::string cp(const std::string& utf8) { return core::cp1251::encodeFromUtf8(utf8); }

// The program over a small library, with what the tests of the reference and add-tag windows
// do to them. Error boxes are recorded from the start, so those of start-up count too.
class ReferenceWindows : public Program {
protected:
    // The four files that start-up reads, so that it shows no error box unless a test takes
    // one away.
    void SetUp() override {
        folder.write("Теги.txt", "a\r\n");
        folder.write("Тег.txt", "<a>\r\n");
        folder.write("help.txt", "help\r\n");
        folder.write("CSS.txt", "");
    }

    // Ends the run, every window with it, and starts again in the same folder.
    void restart() {
        app_.reset();
        start();
    }

    // The error box text for a file that cannot be opened.
    std::string cannotOpen(const std::string& suffix) const {
        return "Cannot open file " + base() + suffix + ".";
    }

    static void show(vcl::TForm* form) {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // A mouse pick of one entry.
    static void pick(vcl::TListBox* list, int row) {
        QRect r = list->visualRect(list->model()->index(row, 0));
        ASSERT_FALSE(r.isEmpty()) << "row " << row << " is not on screen";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The control that Tab moves the focus to from control.
    static QWidget* tabFrom(QWidget* control) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Tab);
        return control->window()->focusWidget();
    }
    static void press(vcl::TButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    static QWidget* focus() { return QApplication::focusWidget(); }
    // A key as the user presses it: to the control with the focus, or to an open menu, which
    // takes the keys as it does on screen.
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : focus(), k, modifiers);
    }

    void remove(const std::string& name) const {
        ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.file(name))));
    }
};

} // namespace testing_support
