#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

// The time limit of a run: fires once, the given number of seconds after it
// was armed, unless it was stopped first. Once stopped it stays stopped.
// Limits longer than a QTimer's interval are waited out in steps.
class TTimeLimit final : public QObject {
    Q_OBJECT
public:
    explicit TTimeLimit(QObject* parent = nullptr);

    // 0 seconds: no limit.
    void Arm(int seconds);
    void Stop();
    bool IsArmed() const { return timer_.isActive(); }

signals:
    void Fired();

private:
    void Tick();
    void ScheduleNextStep();

    QTimer timer_;
    QDeadlineTimer deadline_;
    bool stopped_ = false;
};
