#include "SearchBox.h"

#include "Application.h"

#include <QKeyEvent>

namespace vcl {

TSearchBox::TSearchBox(QWidget* parent, const char* name) : TEdit(parent, name) {
    setText(QString());
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, [this] { raiseEvent(OnChange, this); });
}

void TSearchBox::keyPressEvent(QKeyEvent* event) {
    int key = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = VK_RETURN;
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
    if (key && OnKeyDown && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        raiseEvent(OnKeyDown, this, key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    TEdit::keyPressEvent(event);
}

} // namespace vcl
