#include "Controls.h"

#include "DockLayout.h"

#include <QCursor>
#include <QHash>

#include <algorithm>
#include <vector>

namespace vcl {

void TBounds::SetBounds(int left, int top, int width, int height) {
    self_->setGeometry(left, top, width, height);
}

int TBounds::readLeft() const { return self_->x(); }
void TBounds::writeLeft(int v) { SetBounds(v, readTop(), readWidth(), readHeight()); }
int TBounds::readTop() const { return self_->y(); }
void TBounds::writeTop(int v) { SetBounds(readLeft(), v, readWidth(), readHeight()); }
int TBounds::readWidth() const { return self_->width(); }
void TBounds::writeWidth(int v) { SetBounds(readLeft(), readTop(), v, readHeight()); }
int TBounds::readHeight() const { return self_->height(); }
void TBounds::writeHeight(int v) { SetBounds(readLeft(), readTop(), readWidth(), v); }

void TControl::SetBounds(int left, int top, int width, int height) {
    TBounds::SetBounds(left, top, width, height);
    // Docked and shown, the parent's docking places it and what is docked in it; otherwise
    // what is docked in it is placed here.
    if (align_ != alNone)
        realign(widget()->parentWidget());
    if (align_ == alNone || widget()->isHidden())
        realign(widget());
}

std::string TControl::Name() const { return widget()->objectName().toStdString(); }

// A control counts as visible when it is meant to be, whether or not its window is shown.
bool TControl::readVisible() const { return !widget()->isHidden(); }
// A docked control that is hidden takes no room, so its neighbours close up over it.
void TControl::writeVisible(bool v) {
    widget()->setVisible(v);
    if (align_ != alNone)
        realign(widget()->parentWidget());
}
bool TControl::readEnabled() const { return widget()->isEnabled(); }
void TControl::writeEnabled(bool v) { widget()->setEnabled(v); }

void TControl::writeAlign(TAlign a) {
    align_ = a;
    QWidget* container = widget()->parentWidget();
    if (!container)
        return;
    if (a == alNone) {
        if (auto* layout = qobject_cast<DockLayout*>(container->layout()))
            layout->undock(widget());
    } else if (DockLayout* layout = DockLayout::of(container)) {
        layout->dock(widget(), a == alTop      ? DockLayout::Top
                               : a == alBottom ? DockLayout::Bottom
                               : a == alLeft   ? DockLayout::Left
                               : a == alRight  ? DockLayout::Right
                                               : DockLayout::Fill);
    }
    realign(container);
}

void TControl::writeCursor(TCursor c) {
    cursor_ = c;
    switch (c) {
    case crDefault:
        widget()->unsetCursor();
        break;
    case crHandPoint:
        widget()->setCursor(Qt::PointingHandCursor);
        break;
    case crHelp:
        widget()->setCursor(Qt::WhatsThisCursor);
        break;
    }
}

std::string TControl::readAccessibleName() const {
    return widget()->accessibleName().toStdString();
}
void TControl::writeAccessibleName(std::string name) {
    widget()->setAccessibleName(QString::fromStdString(name));
}

void TControl::SetFocus() { widget()->setFocus(); }

namespace {

bool reachedByTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

// The order in which Tab goes round a window is Qt's focus chain, which holds every widget
// of the window; Tab stops at those that take the focus from it.
class TabChain {
public:
    explicit TabChain(QWidget* window) {
        int at = 0;
        for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
            order_.insert(w, at++);
        order_.insert(window, at);
    }

    // Where Tab stops for w: w itself, or the widgets inside it, in order.
    std::vector<QWidget*> stopsOf(QWidget* w) const {
        if (reachedByTab(w))
            return {w};
        std::vector<QWidget*> stops;
        for (auto it = order_.cbegin(); it != order_.cend(); ++it)
            if (it.key() != w && reachedByTab(it.key()) && w->isAncestorOf(it.key()))
                stops.push_back(it.key());
        std::sort(stops.begin(), stops.end(),
                  [this](QWidget* a, QWidget* b) { return order_.value(a) < order_.value(b); });
        return stops;
    }

    // The children of parent, but for except, where Tab stops, in the order it reaches them.
    std::vector<QWidget*> placesIn(const QWidget* parent, const QWidget* except) const {
        std::vector<std::pair<int, QWidget*>> places;
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == except || w->isWindow())
                continue;
            if (const std::vector<QWidget*> stops = stopsOf(w); !stops.empty())
                places.emplace_back(order_.value(stops.front()), w);
        }
        std::sort(places.begin(), places.end());
        std::vector<QWidget*> out;
        for (const auto& place : places)
            out.push_back(place.second);
        return out;
    }

private:
    QHash<QWidget*, int> order_;
};

} // namespace

int TControl::readTabOrder() const {
    const QWidget* parent = widget()->parentWidget();
    if (!parent)
        return -1;
    const TabChain chain(widget()->window());
    if (chain.stopsOf(widget()).empty())
        return -1;
    const std::vector<QWidget*> places = chain.placesIn(parent, nullptr);
    auto it = std::find(places.begin(), places.end(), widget());
    return it == places.end() ? -1 : static_cast<int>(it - places.begin());
}

namespace {

// Qt's setTabOrder puts a widget after one that takes the focus, and does nothing where Tab
// already goes from the one to the other, which it also does from the window's last stop to
// its first. While the window itself takes the focus, its stops are in a row that starts at
// it: any of them can be put first, or last.
class WindowAsFirstStop {
public:
    explicit WindowAsFirstStop(QWidget* window) : window_(window), policy_(window->focusPolicy()) {
        if (policy_ == Qt::NoFocus && !window_->focusProxy())
            window_->setFocusPolicy(Qt::TabFocus);
    }
    ~WindowAsFirstStop() { window_->setFocusPolicy(policy_); }
    WindowAsFirstStop(const WindowAsFirstStop&) = delete;
    WindowAsFirstStop& operator=(const WindowAsFirstStop&) = delete;

private:
    QWidget* window_;
    Qt::FocusPolicy policy_;
};

} // namespace

// The control's stops go after the last stop of the place before the one it takes, or, put
// first, after whatever Tab reaches before the first place (the window, at the start).
void TControl::writeTabOrder(int order) {
    QWidget* parent = widget()->parentWidget();
    if (!parent)
        return;
    QWidget* window = widget()->window();
    const TabChain chain(window);
    const std::vector<QWidget*> mine = chain.stopsOf(widget());
    const std::vector<QWidget*> others = chain.placesIn(parent, widget());
    if (mine.empty() || others.empty())
        return;
    order = std::clamp(order, 0, static_cast<int>(others.size()));
    if (order == 0 && chain.placesIn(parent, nullptr).front() == widget())
        return; // first already
    const WindowAsFirstStop anchor(window);
    QWidget* previous = nullptr;
    if (order > 0) {
        previous = chain.stopsOf(others[static_cast<std::size_t>(order) - 1]).back();
    } else {
        previous = chain.stopsOf(others.front()).front()->previousInFocusChain();
        while (previous != window && previous->focusPolicy() == Qt::NoFocus)
            previous = previous->previousInFocusChain();
    }
    for (QWidget* stop : mine) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

QWidget* containerOf(QWidget* parent) {
    // A form's controls go into its client area, under its menu bar.
    auto* bounds = dynamic_cast<TBounds*>(parent);
    return bounds ? bounds->container() : parent;
}

void realign(QWidget* container) { DockLayout::arrangeIn(container); }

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
