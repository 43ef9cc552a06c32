/*
 * Waits out a deadline with a single-shot timer: Arm sets the deadline, and Tick either schedules
 * another step or emits Fired.
 */
#include "time_limit.h"

#include <algorithm>

namespace {

// A QTimer's interval is an int of milliseconds; longer limits take steps.
constexpr qint64 kLongestStepMs = 24LL * 3600 * 1000;

}  // namespace

TTimeLimit::TTimeLimit(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimeLimit::Tick);
}

void TTimeLimit::Arm(int seconds)
{
    if (seconds <= 0 || stopped_)
        return;
    // Widened before multiplying: from 2147484 seconds on, the milliseconds would overflow an int.
    deadline_ = QDeadlineTimer(qint64{seconds} * 1000, Qt::PreciseTimer);
    ScheduleNextStep();
}

void TTimeLimit::Stop()
{
    stopped_ = true;
    timer_.stop();
}

void TTimeLimit::ScheduleNextStep()
{
    const qint64 left = std::max<qint64>(0, deadline_.remainingTime());
    // A limit of 30 hours takes a step of 24 hours, then one of 6.
    timer_.start(static_cast<int>(std::min(left, kLongestStepMs)));
}

void TTimeLimit::Tick()
{
    if (stopped_)
        return;
    if (!deadline_.hasExpired()) {
        ScheduleNextStep();
        return;
    }
    // Set before emitting, so that a slot calling Arm cannot start the limit again.
    stopped_ = true;
    emit Fired();
}
