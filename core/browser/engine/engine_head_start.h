#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class ChromiumProcess;

// An engine of our own started before the program's Qt application object,
// so that the engine's start (tens of milliseconds) overlaps Qt's. The first
// engine the program then starts with the same program and flags is this
// one. One head start at a time; an engine not taken is ended by Drop or the
// destructor at the latest, with the other engines' processes.
class EngineHeadStart {
public:
    EngineHeadStart() = default;
    ~EngineHeadStart();
    EngineHeadStart(const EngineHeadStart&) = delete;
    EngineHeadStart& operator=(const EngineHeadStart&) = delete;

    // Starts the first installed program of candidates with flags. Nothing
    // happens when none is installed or it cannot be started: the program's
    // own start then says why.
    void Start(const QStringList& candidates, const QStringList& flags);
    void Drop();

private:
    std::unique_ptr<ChromiumProcess> process_;
    QStringList flags_;
    friend std::unique_ptr<ChromiumProcess> StartEngineProcess(const QString&, const QStringList&);
};

// The head start's process when it runs program with extraFlags, else a new
// one (ChromiumProcess). Raises CaptureError as ChromiumProcess does.
std::unique_ptr<ChromiumProcess> StartEngineProcess(const QString& program, const QStringList& extraFlags);
