#include "Timer.h"

#include "Application.h"

namespace vcl {

namespace {

TTimer::IntervalSeam& intervalSeam() {
    static TTimer::IntervalSeam seam;
    return seam;
}

} // namespace

TTimer::TTimer(QObject* owner, const char* name)
    : QObject(owner) {
    setObjectName(QString::fromLatin1(name));
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { raiseEvent(onTimer_, this); });
}

TTimer::IntervalSeam TTimer::setIntervalSeam(IntervalSeam seam) {
    IntervalSeam previous = std::move(intervalSeam());
    intervalSeam() = std::move(seam);
    return previous;
}

int TTimer::effectiveInterval() const {
    return intervalSeam() ? intervalSeam()(*this, interval_) : interval_;
}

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
