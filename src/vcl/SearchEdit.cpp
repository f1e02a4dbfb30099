#include "SearchEdit.h"

#include "Application.h"

#include <QKeyEvent>

namespace vcl {

TSearchEdit::TSearchEdit(QWidget* parent, const char* name) : TEdit(parent, name) {
    clear();
    connect(this, &QLineEdit::textChanged, this, [this] { raiseEvent(OnChange, this); });
}

void TSearchEdit::keyPressEvent(QKeyEvent* event) {
    WORD key = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = VK_RETURN;
        break;
    case Qt::Key_Escape:
        key = VK_ESCAPE;
        break;
    case Qt::Key_Up:
        key = VK_UP;
        break;
    case Qt::Key_Down:
        key = VK_DOWN;
        break;
    case Qt::Key_PageUp:
        key = VK_PRIOR;
        break;
    case Qt::Key_PageDown:
        key = VK_NEXT;
        break;
    default:
        break;
    }
    if (key && OnKeyDown) {
        TShiftState shift = 0;
        if (event->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (event->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        if (event->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        raiseEvent(OnKeyDown, this, key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    TEdit::keyPressEvent(event);
}

} // namespace vcl
