#pragma once

#include "Controls.h"

#include <core/Seam.h>

#include <QObject>
#include <QTimer>

#include <functional>

namespace vcl {

// Ticks every Interval milliseconds while Enabled and OnTimer is set; it starts counting as
// soon as it is built, as the designer's timers do. Ticks reach OnTimer through dispatch.
class TTimer : public QObject {
    Q_OBJECT
public:
    TTimer(QObject* owner, const char* name);

    // As designed; the seam may shorten the real one.
    Property<TTimer, int> Interval{this, &TTimer::readInterval, &TTimer::writeInterval};
    Property<TTimer, bool> Enabled{this, &TTimer::readEnabled, &TTimer::writeEnabled};
    // Assigning it (re)starts the count, like the designer's timer when its handler is set.
    Property<TTimer, TNotifyEvent> OnTimer{this, &TTimer::readOnTimer, &TTimer::writeOnTimer};

    // Maps each designed interval to the one really used: unchanged, but for tests.
    using IntervalMap = std::function<int(const TTimer& timer, int designed)>;
    static core::Seam<IntervalMap> intervalSeam;

    int effectiveInterval() const;

private:
    int readInterval() const { return interval_; }
    void writeInterval(int v);
    bool readEnabled() const { return enabled_; }
    void writeEnabled(bool v);
    TNotifyEvent readOnTimer() const { return onTimer_; }
    void writeOnTimer(TNotifyEvent v);
    void restart();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
};

} // namespace vcl
