#include "Controls.h"

#include "Form.h"

#include <QCursor>
#include <QEvent>
#include <QFrame>

namespace vcl {

namespace {

// Re-docks a container's controls whenever the container changes size.
class AlignFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            realign(static_cast<QWidget*>(watched));
        return false;
    }
};

void watchForAlign(QWidget* container) {
    if (!container || container->property("vclAligns").toBool())
        return;
    container->setProperty("vclAligns", true);
    container->installEventFilter(new AlignFilter(container));
}

} // namespace

TControl::TControl(QWidget* self) : self_(self) {}

void TControl::SetBounds(int left, int top, int width, int height) {
    self_->setGeometry(left, top, width, height);
    if (align_ != alNone)
        realign(self_->parentWidget());
    // A hidden window gets its resize events only when shown, so the docking is done here.
    realign(self_);
}

std::string TControl::Name() const { return self_->objectName().toStdString(); }

int TControl::readLeft() const { return self_->x(); }
void TControl::writeLeft(int v) { SetBounds(v, readTop(), readWidth(), readHeight()); }
int TControl::readTop() const { return self_->y(); }
void TControl::writeTop(int v) { SetBounds(readLeft(), v, readWidth(), readHeight()); }
int TControl::readWidth() const { return self_->width(); }
void TControl::writeWidth(int v) { SetBounds(readLeft(), readTop(), v, readHeight()); }
int TControl::readHeight() const { return self_->height(); }
void TControl::writeHeight(int v) { SetBounds(readLeft(), readTop(), readWidth(), v); }
// A control counts as visible when it is meant to be, whether or not its window is shown.
bool TControl::readVisible() const { return !self_->isHidden(); }
// A docked control that is hidden takes no room, so its neighbours close up over it.
void TControl::writeVisible(bool v) {
    self_->setVisible(v);
    if (align_ != alNone)
        realign(self_->parentWidget());
}
bool TControl::readEnabled() const { return self_->isEnabled(); }
void TControl::writeEnabled(bool v) { self_->setEnabled(v); }

void TControl::writeAlign(TAlign a) {
    align_ = a;
    watchForAlign(self_->parentWidget());
    realign(self_->parentWidget());
}

void TControl::writeCursor(TCursor c) {
    cursor_ = c;
    switch (c) {
    case crDefault:
        self_->unsetCursor();
        break;
    case crHandPoint:
        self_->setCursor(Qt::PointingHandCursor);
        break;
    case crHelp:
        self_->setCursor(Qt::WhatsThisCursor);
        break;
    }
}

std::string TControl::readAccessibleName() const { return self_->accessibleName().toStdString(); }
void TControl::writeAccessibleName(std::string name) {
    self_->setAccessibleName(QString::fromStdString(name));
}

QWidget* containerOf(QWidget* parent) {
    if (auto* form = qobject_cast<TForm*>(parent))
        return form->ClientArea();
    return parent;
}

void realign(QWidget* container) {
    if (!container)
        return;
    QRect free = container->rect();
    if (auto* frame = qobject_cast<QFrame*>(container))
        free = frame->contentsRect();
    const QObjectList& children = container->children();
    auto each = [&](TAlign wanted, auto place) {
        for (QObject* child : children) {
            auto* control = dynamic_cast<TControl*>(child);
            if (control && control->Align == wanted && !control->widget()->isHidden()) {
                place(control->widget());
                realign(control->widget());
            }
        }
    };
    each(alTop, [&](QWidget* w) {
        w->setGeometry(free.left(), free.top(), free.width(), w->height());
        free.setTop(free.top() + w->height());
    });
    each(alBottom, [&](QWidget* w) {
        w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
        free.setBottom(free.bottom() - w->height());
    });
    each(alLeft, [&](QWidget* w) {
        w->setGeometry(free.left(), free.top(), w->width(), std::max(0, free.height()));
        free.setLeft(free.left() + w->width());
    });
    each(alRight, [&](QWidget* w) {
        w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(),
                       std::max(0, free.height()));
        free.setRight(free.right() - w->width());
    });
    each(alClient, [&](QWidget* w) {
        w->setGeometry(free.left(), free.top(), std::max(0, free.width()),
                       std::max(0, free.height()));
    });
}

QString displayCaption(const std::string& caption) {
    QString in = QString::fromStdString(caption);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'&') {
            if (i + 1 < in.size() && in[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += in[i];
    }
    return out;
}

} // namespace vcl
