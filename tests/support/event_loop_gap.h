#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Measures how long the event loop is kept away from its events: a timer
// ticks every few milliseconds and the longest time between two ticks (or
// between Start and the first tick, or the last tick and Stop) is kept.
//
//   EventLoopGap gap;
//   gap.Start();
//   operation();                 // may not block the loop
//   WaitUntil(done, deadline);   // runs the loop while the operation ends
//   EXPECT_LT(gap.Stop(), 100);
class EventLoopGap {
public:
    EventLoopGap()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    void Start()
    {
        worst_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start(kTickMs);
    }

    // The longest gap in milliseconds.
    qint64 Stop()
    {
        Tick();
        timer_.stop();
        return worst_;
    }

private:
    static constexpr int kTickMs = 5;

    void Tick()
    {
        const qint64 now = clock_.elapsed();
        worst_ = std::max(worst_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};
