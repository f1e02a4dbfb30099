#pragma once

#include <core/Clock.h>
#include <vcl/Application.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Records the error boxes instead of showing them, for the life of the object.
class ErrorBoxes {
public:
    std::vector<std::string> captions;
    std::vector<std::string> texts;

private:
    core::Seam<vcl::ErrorBox>::Replacement recording_ =
        vcl::errorBoxSeam.replace([this](const std::string& caption, const std::string& text) {
            captions.push_back(caption);
            texts.push_back(text);
        });
};

// The clock of the lists' typed-letter search, standing still but for pause(), for the life of
// the object: keys typed in a row always count as one search, and a pause takes no time.
class KeyClock {
public:
    void advance(std::chrono::milliseconds by) { now_ += by; }
    // Past the pause after which the next letter starts a new search.
    void pause() { advance(std::chrono::milliseconds(QApplication::keyboardInputInterval() + 1)); }

private:
    static core::SteadyTime now() { return now_; }
    static inline core::SteadyTime now_{};
    core::Seam<core::SteadyTime (*)()>::Replacement standIn_ = core::steadyNow.replace(&now);
};

// A temporary folder made the current directory, and given back afterwards.
class Folder {
public:
    Folder() : previous_(QDir::currentPath()) {
        EXPECT_TRUE(dir_.isValid());
        QDir::setCurrent(dir_.path());
    }
    ~Folder() { QDir::setCurrent(previous_); }

    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        QString full = QString::fromStdString(file(name));
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string read(const std::string& name) const {
        QFile f(QString::fromStdString(file(name)));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        QByteArray all = f.readAll();
        return std::string(all.constData(), static_cast<std::size_t>(all.size()));
    }
    bool exists(const std::string& name) const {
        return QFileInfo::exists(QString::fromStdString(file(name)));
    }

private:
    QString previous_;
    QTemporaryDir dir_;
};

// What a screen reader gets for object.
inline QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Whether every button in window is up. A button pressed by its key or by a screen reader
// stays down until it acts, a moment later, so with all of them up no press is on its way:
// what has not acted by then never will.
inline bool buttonsUp(const QWidget* window) {
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isDown())
            return false;
    return true;
}

// Types text as key presses carrying it, for letters that QTest's ASCII helpers lack.
inline void type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Runs open, which brings up a menu that runs until it is closed (a context menu, a menu that
// a key opens), hands the menu to use once it is up, and closes it if use has not.
inline void withPopupMenu(const std::function<void()>& open,
                          const std::function<void(QMenu*)>& use) {
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        use(menu);
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    open();
}

// Opens widget's context menu as the menu key does; returns once the menu is closed.
inline void openContextMenu(QWidget* widget) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
}

// Opens widget's context menu as the menu key does, hands it to use while it is up, and
// closes it.
inline void withContextMenu(QWidget* widget, const std::function<void(QMenu*)>& use) {
    withPopupMenu([widget] { openContextMenu(widget); }, use);
}

// The actions of the context menu that a widget opens from the keyboard, by caption, the
// items of a submenu as "Submenu/Item"; the menu is closed again.
inline std::map<std::string, QAction*> contextMenuOf(QWidget* widget) {
    std::map<std::string, QAction*> seen;
    withContextMenu(widget, [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    seen[(a->text() + "/" + sub->text()).toStdString()] = sub;
            else if (!a->isSeparator())
                seen[a->text().toStdString()] = a;
        }
    });
    return seen;
}

} // namespace testing_support
