#include "BarPanel.h"

#include "Application.h"

#include <QChildEvent>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

constexpr int kPadding = 3;
constexpr int kGap = 4;

} // namespace

TBarPanel::TBarPanel(QWidget* parent, const char* name)
    : QFrame(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    show();
}

void TBarPanel::StartRowAt(TControl* control) {
    rowStarts_.insert(control->widget());
    arrange();
}

bool TBarPanel::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::ChildRemoved) {
        rowStarts_.erase(static_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()));
    } else if (event->type() == QEvent::LayoutRequest) {
        arrange();
    }
    return QFrame::event(event);
}

// A control shown, hidden or resized moves the ones after it at once.
bool TBarPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched->parent() == this &&
        (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Resize))
        arrange();
    return QFrame::eventFilter(watched, event);
}

void TBarPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        raiseEvent(OnCancel, this);
        return;
    }
    QFrame::keyPressEvent(event);
}

void TBarPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    arrange();
}

void TBarPanel::arrange() {
    if (arranging_)
        return;
    arranging_ = true;
    struct Placed {
        QWidget* widget;
        QSize size;
    };
    std::vector<std::vector<Placed>> rows(1);
    const QRect inside = contentsRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    int x = inside.left();
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const QSize hint = w->sizeHint();
        const QSize size(std::max(w->width(), hint.width()), hint.height());
        const bool full = x > inside.left() && x + size.width() > inside.right() + 1;
        if (!rows.back().empty() && (full || rowStarts_.count(w))) {
            rows.emplace_back();
            x = inside.left();
        }
        rows.back().push_back({w, size});
        x += size.width() + kGap;
    }
    int y = inside.top();
    for (const auto& row : rows) {
        int height = 0;
        for (const Placed& p : row)
            height = std::max(height, p.size.height());
        int left = inside.left();
        for (const Placed& p : row) {
            p.widget->setGeometry(left, y + (height - p.size.height()) / 2, p.size.width(),
                                  p.size.height());
            left += p.size.width() + kGap;
        }
        y += height + kGap;
    }
    const int wanted = y - kGap + kPadding + (height() - contentsRect().bottom() - 1);
    if (wanted != height()) {
        resize(width(), wanted);
        realign(parentWidget());
    }
    arranging_ = false;
}

} // namespace vcl
