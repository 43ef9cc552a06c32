#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSocketNotifier;

// The last lines an engine of our own wrote to its standard error, read from
// its pipe as they come so that the engine never waits on us; only the last
// kKeptBytes are kept. An engine that dies at start says why there (no
// usable sandbox, a library missing), and that line is worth quoting.
class EngineErrorTail {
public:
    static constexpr int kKeptBytes = 16 * 1024;
    static constexpr int kKeptLines = 20;
    static constexpr int kLongestQuote = 200;

    // Takes over fd, the read end of the engine's standard error.
    explicit EngineErrorTail(int fd);
    ~EngineErrorTail();
    EngineErrorTail(const EngineErrorTail&) = delete;
    EngineErrorTail& operator=(const EngineErrorTail&) = delete;

    // What is readable now is read first.
    QString FirstMeaningfulLine();
    // What the engine wrote since the last call (at most kKeptBytes), what
    // is readable now included.
    QByteArray TakeNewOutput();

private:
    void ReadAvailable();

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray tail_;
    // Bytes read in all, and up to where TakeNewOutput has taken them.
    qint64 read_ = 0;
    qint64 taken_ = 0;
};

// The line of an engine's last lines of standard error (at most kKeptLines)
// that says why it ended: the message of Chromium's first FATAL log line,
// else the first line not in Chromium's log format ("[pid:tid:time:LEVEL:
// file(line)] text", whose other levels are chatter); empty when none is.
// Control characters become blanks; a long line is cut to kLongestQuote.
QString MeaningfulErrorLine(const QByteArray& tail);
