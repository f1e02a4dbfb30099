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

// Where a control or a window is and how large: what TControl and TForm share. Setting one
// of Left, Top, Width or Height moves or sizes it at once; SetBounds sets all four. The
// widget itself is reached through self.
class TBounds {
public:
    explicit TBounds(QWidget* self) : self_(self) {}
    virtual ~TBounds() = default;
    TBounds(const TBounds&) = delete;
    TBounds& operator=(const TBounds&) = delete;

    Property<TBounds, int> Left{this, &TBounds::readLeft, &TBounds::writeLeft};
    Property<TBounds, int> Top{this, &TBounds::readTop, &TBounds::writeTop};
    Property<TBounds, int> Width{this, &TBounds::readWidth, &TBounds::writeWidth};
    Property<TBounds, int> Height{this, &TBounds::readHeight, &TBounds::writeHeight};

    virtual void SetBounds(int left, int top, int width, int height);

    QWidget* widget() const { return self_; }
    // The widget that the controls made on this one go into.
    virtual QWidget* container() const { return self_; }

protected:
    // Named apart from Qt's own setters, which the widget's users still reach.
    virtual int readLeft() const;
    virtual void writeLeft(int v);
    virtual int readTop() const;
    virtual void writeTop(int v);
    virtual int readWidth() const;
    virtual void writeWidth(int v);
    virtual int readHeight() const;
    virtual void writeHeight(int v);

private:
    QWidget* self_;
};

// What every visual control has beyond its place: whether it is shown and enabled, how it
// docks in its parent, its place in the tab order. The control itself is the Qt widget it
// derives from.
class TControl : public TBounds {
public:
    explicit TControl(QWidget* self) : TBounds(self) {}

    Property<TControl, bool> Visible{this, &TControl::readVisible, &TControl::writeVisible};
    Property<TControl, bool> Enabled{this, &TControl::readEnabled, &TControl::writeEnabled};
    Property<TControl, TAlign> Align{this, &TControl::readAlign, &TControl::writeAlign};
    Property<TControl, TCursor> Cursor{this, &TControl::readCursor, &TControl::writeCursor};
    // What a screen reader calls the control (UTF-8), where no label names it.
    Property<TControl, std::string> AccessibleName{this, &TControl::readAccessibleName,
                                                   &TControl::writeAccessibleName};
    // The control's place, from 0, among the controls of its parent that Tab reaches (itself,
    // or for a container the ones inside it); -1 for one that Tab does not reach. Set, it
    // moves there, and those from there on move one place on.
    Property<TControl, int> TabOrder{this, &TControl::readTabOrder, &TControl::writeTabOrder};

    // A docked control goes where its parent's docking puts it.
    void SetBounds(int left, int top, int width, int height) override;
    // Takes the keyboard focus; in a window not shown yet, the control has it once the window
    // is shown and active.
    void SetFocus();
    std::string Name() const;

protected:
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
    int readTabOrder() const;
    void writeTabOrder(int order);

private:
    TAlign align_ = alNone;
    TCursor cursor_ = crDefault;
};

// The widget that a control built on parent goes into: a form's client area, or parent.
QWidget* containerOf(QWidget* parent);

// Lays out the docked controls of container now (see DockLayout). Qt lays them out again
// whenever the container is resized while it is shown.
void realign(QWidget* container);

// Strips the accelerator marks of a caption for display: "&&" shows one "&", a single "&"
// is dropped.
QString displayCaption(const std::string& caption);

} // namespace vcl
