#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "browser/engine/process_table.h"

#include <memory>
#include <sys/types.h>

class EngineErrorTail;

// One headless Chromium child process with a fresh profile of its own,
// spoken to over --remote-debugging-pipe: chromium-headless-shell runs off
// the record, with nothing on disk; chromium gets a temporary profile folder.
// The kernel ends the browser when we die; the destructor hands the process
// group and the profile to the EngineReaper, which ends both without keeping
// the caller waiting.
class ChromiumProcess {
public:
    // The Debian package whose browser we prefer, named in the error when no
    // engine is installed.
    static constexpr const char* kPreferredPackage = "chromium-headless-shell";
    // Among the extra flags: every page of the engine, its first tab among
    // them, draws only the frames it is given. The headless shell alone is
    // given it (the full browser draws its own).
    static constexpr const char* kOurFramesFlag = "--enable-begin-frame-control";

    // The real binaries first: the /usr/bin wrappers are shell scripts that
    // do not exec, so a kill signal sent to them would not reach the browser.
    static QStringList DefaultCandidates();

    // The first candidate that is an executable file, or an empty text.
    static QString Locate(const QStringList& candidates);

    // Starts program, with extraFlags after our own (each one argument, never
    // seen by a shell). Raises CaptureError when the process cannot be made.
    explicit ChromiumProcess(const QString& program, const QStringList& extraFlags = {});
    ~ChromiumProcess();

    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // True once the browser process has ended (it is left for the reaper).
    bool HasExited() const;
    QString ProfilePath() const { return profile_ ? profile_->path() : QString(); }
    QString Program() const { return program_; }
    // True when every page of it draws only the frames it is given
    // (kOurFramesFlag).
    bool AllFramesOurs() const { return allFramesOurs_; }
    // The line of its standard error's last lines that says why it ended
    // (MeaningfulErrorLine), or an empty text.
    QString LastErrorLine();
    // What it wrote to its standard error since the last call (its page
    // processes' lines too).
    QByteArray TakeNewErrorOutput();

    // Reads the engine's standard error from the event loop on. Made by the
    // constructor when the application object exists, else once it does.
    void WatchErrors();

    // The descriptors of our side of the pipe; the caller takes them over.
    int TakeWriteFd();
    int TakeReadFd();

    // True for the headless shell, which needs no profile folder.
    static bool RunsOffTheRecord(const QString& program);

    // The folder name every profile starts with; the owner's pid follows.
    static QString ProfilePrefix();

private:
    static void RemoveStaleProfiles();

    QString program_;
    std::unique_ptr<QTemporaryDir> profile_;
    std::unique_ptr<EngineErrorTail> errors_;
    bool allFramesOurs_ = false;
    pid_t pid_ = -1;
    int writeFd_ = -1;
    int readFd_ = -1;
    // The read end of the engine's standard error until it is watched.
    int errorFd_ = -1;
};
