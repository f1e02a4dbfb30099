/*
 * Sets up a pane's note, hidden until something shows it, and reports a mouse press on it as a
 * signal.
 */
#include "MemoNote.h"

#include <QMouseEvent>

namespace vcl {

MemoNote::MemoNote(QWidget* pane) : QLabel(pane) {
    setObjectName(pane->objectName() + QStringLiteral("Note"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFrameShape(QFrame::Box);
    setMargin(3);
    setAutoFillBackground(true);
    QPalette p = palette();
    // Autofill paints with Window, so the tooltip's colours are copied into the roles in use.
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    // The window's font, which the pane's text is drawn in too.
    if (QWidget* window = pane->window())
        setFont(window->font());
    setCursor(Qt::ArrowCursor);
    hide();
}

void MemoNote::mousePressEvent(QMouseEvent* event) {
    // Accepted, so the press doesn't go on to the pane.
    event->accept();
    emit clicked();
}

} // namespace vcl
