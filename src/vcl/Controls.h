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

    Property<TControl, int> Left;
    Property<TControl, int> Top;
    Property<TControl, int> Width;
    Property<TControl, int> Height;
    Property<TControl, bool> Visible;
    Property<TControl, bool> Enabled;
    Property<TControl, TAlign> Align;
    Property<TControl, TCursor> Cursor;
    // What a screen reader calls the control (UTF-8), where no label names it.
    Property<TControl, std::string> AccessibleName;

    void SetBounds(int left, int top, int width, int height);
    std::string Name() const;

    QWidget* widget() const { return self_; }

protected:
    int getLeft() const;
    void setLeft(int v);
    int getTop() const;
    void setTop(int v);
    int getWidth() const;
    void setWidth(int v);
    int getHeight() const;
    void setHeight(int v);
    bool getVisible() const;
    void setVisible(bool v);
    bool getEnabled() const;
    void setEnabled(bool v);
    TAlign getAlign() const { return align_; }
    void setAlign(TAlign a);
    TCursor getCursor() const { return cursor_; }
    void setCursor(TCursor c);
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
