#include "MemoNote.h"

#include "Memo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace vcl {

namespace {

class NoteAccessible : public QAccessibleWidget {
public:
    explicit NoteAccessible(QWidget* note) : QAccessibleWidget(note, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noteFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(MemoNote::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new NoteAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

MemoNote::MemoNote(TMemo* memo) : QLabel(memo), memo_(memo) {
    static const bool installed = [] {
        QAccessible::installFactory(noteFactory);
        return true;
    }();
    (void)installed;
    setObjectName(memo->objectName() + QStringLiteral("Note"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFrameShape(QFrame::Box);
    setMargin(3);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    // The window's font, which the pane's text is drawn in too.
    if (QWidget* window = memo->window())
        setFont(window->font());
    setCursor(Qt::ArrowCursor);
    hide();
}

void MemoNote::mousePressEvent(QMouseEvent* event) {
    event->accept();
    memo_->HideNote();
}

} // namespace vcl
