#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

// SIGINT, SIGTERM and SIGHUP as events of the event loop. The handler does
// no work: it notes the signal, asks the core's long steps to stop
// (RequestStop) and wakes the loop through a pipe, whose notifier emits
// Arrived. A second signal ends the program at once, with exit code 128 plus
// its number, after killing the engine's process groups.
class TTerminationSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; once, as early as possible. A signal that comes
    // before the event loop runs waits in the pipe.
    static void Install();

    // Listens for the signals on the event loop (needs the application).
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

    // The first signal that arrived, or 0.
    static int Received();
    // "SIGINT", "SIGTERM", "SIGHUP".
    static QString Name(int signal);

signals:
    void Arrived(int signal);

private:
    void Drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};
