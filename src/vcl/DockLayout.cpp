#include "DockLayout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace vcl {

DockLayout::DockLayout(QWidget* container) : QLayout(container) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The container's own minimum and maximum sizes stay as they are set.
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
    for (const Docked& d : std::as_const(docked_))
        delete d.item;
}

DockLayout* DockLayout::of(QWidget* container) {
    if (!container->layout())
        return new DockLayout(container);
    return qobject_cast<DockLayout*>(container->layout());
}

void DockLayout::arrangeIn(QWidget* container) {
    if (auto* layout = container ? qobject_cast<DockLayout*>(container->layout()) : nullptr)
        layout->arrange();
}

void DockLayout::dock(QWidget* widget, Edge edge) {
    for (Docked& d : docked_)
        if (d.item->widget() == widget) {
            d.edge = edge;
            return;
        }
    const QObjectList& made = parentWidget()->children();
    const qsizetype order = made.indexOf(widget);
    auto later = std::find_if(docked_.begin(), docked_.end(), [&](const Docked& d) {
        return made.indexOf(d.item->widget()) > order;
    });
    docked_.insert(later, Docked{new QWidgetItem(widget), edge});
}

void DockLayout::undock(QWidget* widget) {
    for (qsizetype i = 0; i < docked_.size(); ++i)
        if (docked_[i].item->widget() == widget) {
            delete docked_.takeAt(i).item;
            return;
        }
}

void DockLayout::arrange() { setGeometry(parentWidget()->contentsRect()); }

void DockLayout::addItem(QLayoutItem* item) { docked_.append(Docked{item, Fill}); }

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < docked_.size() ? docked_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    return index >= 0 && index < docked_.size() ? docked_.takeAt(index).item : nullptr;
}

int DockLayout::count() const { return static_cast<int>(docked_.size()); }

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(contentsRect());
}

// Each control is placed with its own geometry rather than through its layout item, which
// would bound it by its size hint: a docked control is exactly as high or as wide as it is.
// A control placed may make room for more (a strip whose rows change with its width lays
// this layout out again), so the list is read afresh at each step.
void DockLayout::place(QRect room) {
    auto each = [&](Edge edge, auto put) {
        for (qsizetype i = 0; i < docked_.size(); ++i) {
            QWidget* w = docked_[i].item->widget();
            if (docked_[i].edge == edge && w && !w->isHidden()) {
                put(w);
                arrangeIn(w);
            }
        }
    };
    each(Top, [&](QWidget* w) {
        w->setGeometry(room.left(), room.top(), room.width(), w->height());
        room.setTop(room.top() + w->height());
    });
    each(Bottom, [&](QWidget* w) {
        w->setGeometry(room.left(), room.bottom() + 1 - w->height(), room.width(), w->height());
        room.setBottom(room.bottom() - w->height());
    });
    each(Left, [&](QWidget* w) {
        w->setGeometry(room.left(), room.top(), w->width(), std::max(0, room.height()));
        room.setLeft(room.left() + w->width());
    });
    each(Right, [&](QWidget* w) {
        w->setGeometry(room.right() + 1 - w->width(), room.top(), w->width(),
                       std::max(0, room.height()));
        room.setRight(room.right() - w->width());
    });
    each(Fill, [&](QWidget* w) {
        w->setGeometry(room.left(), room.top(), std::max(0, room.width()),
                       std::max(0, room.height()));
    });
}

QSize DockLayout::sizeHint() const {
    int across = 0, along = 0;   // the top and bottom rows: widest, and their heights
    int beside = 0, between = 0; // the left, right and filling ones: their widths, highest
    for (const Docked& d : docked_) {
        const QWidget* w = d.item->widget();
        if (!w || w->isHidden())
            continue;
        if (d.edge == Top || d.edge == Bottom) {
            across = std::max(across, w->width());
            along += w->height();
        } else {
            beside += w->width();
            between = std::max(between, w->height());
        }
    }
    return QSize(std::max(across, beside), along + between);
}

QSize DockLayout::minimumSize() const { return QSize(0, 0); }

Qt::Orientations DockLayout::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

} // namespace vcl
