#pragma once

#include "Controls.h"

#include <QFrame>

#include <set>

namespace vcl {

// A strip of controls docked along an edge of its window, such as a find bar. Its controls
// go left to right in the order they were made, each at least as wide as its text needs and
// as high, centred in its row; one
// that would run past the right edge, or that is marked to, starts a new row, and the strip
// is as high as its rows. Hidden controls take no room. Esc in any of its controls that does
// not take Esc itself raises OnCancel.
class TBarPanel : public QFrame, public TControl {
    Q_OBJECT
public:
    TBarPanel(QWidget* parent, const char* name);

    TNotifyEvent OnCancel;
    void StartRowAt(TControl* control);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    std::set<QWidget*> rowStarts_;
    bool arranging_ = false;
};

} // namespace vcl
