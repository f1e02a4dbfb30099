// Drives the real program as its user would, loaded into it with LD_PRELOAD by the tests of
// the executable. The script comes in TEGOPLET_DRIVE, one step a line:
//   type TEXT        types TEXT into the editor pane
//   save PATH        presses "Сохранить" and confirms PATH in the save dialog
//   open PATH        presses "Открыть" and confirms PATH in the open dialog
//   addtag N|S|D[|K] fills the add-tag window's three inputs, presses "Добавить" and prints
//                    "added" and how many microseconds the press took; with K, the process
//                    is killed (SIGKILL) K microseconds after the press began, and waits for it
//   answer BUTTON    the next message box is answered with BUTTON (else its first button)
//   focus NAME       gives the keyboard focus to the editor window's control NAME
//   key KEYS [TEXT]  presses KEYS ("Alt+C", "F10"; "Alt" alone is pressed and let go) as the
//                    keyboard does, carrying TEXT, through the window system's way in
//   print memo|bar   prints "memo: " and the editor pane's text, or "bar: " and the menu
//                    bar's active item
//   close            closes the editor window
//   wait             prints "waiting" and does nothing more
// Every message box shown is printed as "box: TEXT", the text as its label shows it and a
// screen reader reads it; the splash is closed as soon as it is up, so no run waits for its
// timer.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <Qsci/qsciscintilla.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

QWidget* window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

template <class T> T* control(const char* windowName, const char* name) {
    QWidget* w = window(windowName);
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}

void say(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    Driver() {
        steps_ = QString::fromUtf8(qgetenv("TEGOPLET_DRIVE")).split(u'\n', Qt::SkipEmptyParts);
        // Two timers: a step that opens a modal window waits inside its timer's slot, and Qt
        // does not run a slot of that timer again until it returns.
        steps_timer_.setInterval(20);
        connect(&steps_timer_, &QTimer::timeout, this, [this] { step(); });
        steps_timer_.start();
        modal_timer_.setInterval(20);
        connect(&modal_timer_, &QTimer::timeout, this, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                answer(modal);
        });
        modal_timer_.start();
    }

private:
    void step() {
        if (QApplication::activeModalWidget())
            return;
        QWidget* editor = window("Form1");
        if (busy_ || !editor || !editor->isVisible() || next_ >= steps_.size())
            return;
        busy_ = true;
        run(steps_[next_++]);
        busy_ = false;
    }

    void answer(QWidget* modal) {
        if (modal->objectName() == QLatin1String("Logo")) {
            modal->close();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Typed into the name field, as a user would: the dialog fills that field only
            // while the field has no focus, and its folder listing can arrive late and select
            // the name it was opened with. Accepted once the dialog gives the answer, else
            // tried again at the next tick.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(fileAnswer_);
            else
                dialog->selectFile(fileAnswer_);
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                view->clearSelection();
            const QStringList chosen = dialog->selectedFiles();
            if (chosen.size() == 1 && QFileInfo(chosen.first()).absoluteFilePath() ==
                                          QFileInfo(fileAnswer_).absoluteFilePath())
                static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QAccessibleInterface* heard =
                label ? QAccessible::queryAccessibleInterface(label) : nullptr;
            say(QStringLiteral("box: ") + (heard ? heard->text(QAccessible::Name) : box->text()));
            QList<QAbstractButton*> buttons = box->buttons();
            QAbstractButton* chosen = buttons.isEmpty() ? nullptr : buttons.first();
            for (QAbstractButton* b : buttons)
                if (!boxAnswer_.isEmpty() && b->text() == boxAnswer_)
                    chosen = b;
            boxAnswer_.clear();
            if (chosen)
                chosen->click();
        }
    }

    void run(const QString& step) {
        const QString word = step.section(u' ', 0, 0);
        const QString rest = step.section(u' ', 1);
        if (word == QLatin1String("type")) {
            auto* memo = control<QsciScintilla>("Form1", "Memo2");
            for (QChar c : rest) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(memo, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(memo, &release);
            }
        } else if (word == QLatin1String("save") || word == QLatin1String("open")) {
            fileAnswer_ = rest;
            control<QAbstractButton>("Form1",
                                     word == QLatin1String("save") ? "ToolButton2" : "ToolButton1")
                ->click();
        } else if (word == QLatin1String("addtag")) {
            const QStringList parts = rest.split(u'|');
            control<QLineEdit>("Form6", "Edit1")->setText(parts.value(0));
            control<QLineEdit>("Form6", "Edit2")->setText(parts.value(1));
            control<QsciScintilla>("Form6", "Memo1")->setText(parts.value(2));
            if (parts.size() > 3) {
                const auto after = std::chrono::microseconds(parts[3].toLongLong());
                std::thread([after] {
                    std::this_thread::sleep_for(after);
                    ::kill(::getpid(), SIGKILL);
                }).detach();
            }
            const auto began = std::chrono::steady_clock::now();
            control<QAbstractButton>("Form6", "Button1")->click();
            const auto took = std::chrono::steady_clock::now() - began;
            say(QStringLiteral("added %1")
                    .arg(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
            // An add that ends before its kill waits for it, so that every such run ends
            // killed, whether the kill came during the add or after it.
            if (parts.size() > 3) {
                std::fflush(stdout);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        } else if (word == QLatin1String("answer")) {
            boxAnswer_ = rest;
        } else if (word == QLatin1String("focus")) {
            window("Form1")->activateWindow();
            control<QWidget>("Form1", rest.toLatin1().constData())->setFocus();
        } else if (word == QLatin1String("key")) {
            press(rest.section(u' ', 0, 0), rest.section(u' ', 1));
        } else if (word == QLatin1String("print")) {
            if (rest == QLatin1String("memo")) {
                say(QStringLiteral("memo: ") + control<QsciScintilla>("Form1", "Memo2")->text());
            } else {
                QAction* active = control<QMenuBar>("Form1", "MainMenu1")->activeAction();
                say(QStringLiteral("bar: ") + (active ? active->text() : QStringLiteral("none")));
            }
        } else if (word == QLatin1String("close")) {
            window("Form1")->close();
        } else if (word == QLatin1String("wait")) {
            say(QStringLiteral("waiting"));
        }
    }

    static void press(const QString& keys, const QString& text) {
        QWindow* target = QGuiApplication::focusWindow();
        if (keys == QLatin1String("Alt")) {
            // A modifier's own events carry it only as it is let go.
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_Alt, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_Alt, QString(), Qt::AltModifier);
            return;
        }
        const QKeyCombination combination = QKeySequence(keys, QKeySequence::PortableText)[0];
        QTest::sendKeyEvent(QTest::Click, target, combination.key(), text,
                            combination.keyboardModifiers());
    }

    QStringList steps_;
    qsizetype next_ = 0;
    bool busy_ = false;
    QString fileAnswer_, boxAnswer_;
    QTimer steps_timer_, modal_timer_;
};

void startDriving() { new Driver; }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
