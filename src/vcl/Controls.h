#pragma once

#include "Property.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <string>

namespace vcl {

using TObject = QObject;
// Every event handler takes the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCursor { crDefault, crHandPoint, crHelp };

// What every visual control has: its place in its parent and how it docks there. The
// control itself is the Qt widget it derives from; this part only reaches it through self.
class TControl {
public:
    explicit TControl(QWidget* self);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    Property<TControl, int> Left{this, &TControl::readLeft, &TControl::writeLeft};
    Property<TControl, int> Top{this, &TControl::readTop, &TControl::writeTop};
    Property<TControl, int> Width{this, &TControl::readWidth, &TControl::writeWidth};
    Property<TControl, int> Height{this, &TControl::readHeight, &TControl::writeHeight};
    Property<TControl, bool> Visible{this, &TControl::readVisible, &TControl::writeVisible};
    Property<TControl, bool> Enabled{this, &TControl::readEnabled, &TControl::writeEnabled};
    Property<TControl, TAlign> Align{this, &TControl::readAlign, &TControl::writeAlign};
    Property<TControl, TCursor> Cursor{this, &TControl::readCursor, &TControl::writeCursor};
    // What a screen reader calls the control (UTF-8), where no label names it.
    Property<TControl, std::string> AccessibleName{this, &TControl::readAccessibleName,
                                                   &TControl::writeAccessibleName};

    void SetBounds(int left, int top, int width, int height);
    std::string Name() const;

    QWidget* widget() const { return self_; }

protected:
    // Named apart from Qt's own setters, which the widget's users still reach.
    int readLeft() const;
    void writeLeft(int v);
    int readTop() const;
    void writeTop(int v);
    int readWidth() const;
    void writeWidth(int v);
    int readHeight() const;
    void writeHeight(int v);
    bool readVisible() const;
    void writeVisible(bool v);
    bool readEnabled() const;
    void writeEnabled(bool v);
    TAlign readAlign() const { return align_; }
    void writeAlign(TAlign a);
    TCursor readCursor() const { return cursor_; }
    void writeCursor(TCursor c);
    std::string readAccessibleName() const;
    void writeAccessibleName(std::string name);

private:
    QWidget* self_;
    TAlign align_ = alNone;
    TCursor cursor_ = crDefault;
};

// The widget that a control built on parent goes into: a form's client area, or parent.
QWidget* containerOf(QWidget* parent);

// Lays out the docked controls of container: top ones first, then bottom, left, right,
// and the client one takes what is left. Runs again whenever container is resized.
void realign(QWidget* container);

// Strips the accelerator marks of a caption for display: "&&" shows one "&", a single "&"
// is dropped.
QString displayCaption(const std::string& caption);

} // namespace vcl
