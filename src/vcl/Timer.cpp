#include "Timer.h"

#include "Application.h"

namespace vcl {

core::Seam<TTimer::IntervalMap> TTimer::intervalSeam{
    [](const TTimer&, int designed) { return designed; }};

TTimer::TTimer(QObject* owner, const char* name) : QObject(owner) {
    setObjectName(QString::fromLatin1(name));
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { raiseEvent(onTimer_, this); });
}

int TTimer::effectiveInterval() const { return intervalSeam(*this, interval_); }

void TTimer::writeInterval(int v) {
    interval_ = v;
    restart();
}

void TTimer::writeEnabled(bool v) {
    enabled_ = v;
    restart();
}

void TTimer::writeOnTimer(TNotifyEvent v) {
    onTimer_ = std::move(v);
    restart();
}

void TTimer::restart() {
    timer_.stop();
    if (enabled_ && interval_ > 0 && onTimer_)
        timer_.start(effectiveInterval());
}

} // namespace vcl
