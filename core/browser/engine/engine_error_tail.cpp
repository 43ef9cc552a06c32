/*
 * Drains the engine's error pipe into a bounded tail and picks from it the line worth quoting. The
 * notifier triggers reads from the event loop, and both public getters read once more themselves,
 * so they also see output the loop has not delivered yet. Quoting a line takes nothing from
 * TakeNewOutput, which only moves its own count.
 */
#include "browser/engine/engine_error_tail.h"

#include <QList>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

EngineErrorTail::EngineErrorTail(int fd) : fd_(fd)
{
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { ReadAvailable(); });
}

EngineErrorTail::~EngineErrorTail()
{
    // The notifier goes first, so it never watches a descriptor that is closed.
    notifier_.reset();
    ::close(fd_);
}

void EngineErrorTail::ReadAvailable()
{
    char buffer[4096];
    for (;;) {
        // Reading goes on until no data comes, so fd must be non-blocking: otherwise the read
        // after the last byte would wait for the engine.
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // At the end (every writer gone) the notifier would fire forever.
            if (got == 0 && notifier_)
                notifier_->setEnabled(false);
            return;
        }
        tail_.append(buffer, got);
        read_ += got;
        if (tail_.size() > kKeptBytes)
            tail_.remove(0, tail_.size() - kKeptBytes);
    }
}

QString EngineErrorTail::FirstMeaningfulLine()
{
    ReadAvailable();
    return MeaningfulErrorLine(tail_);
}

QByteArray EngineErrorTail::TakeNewOutput()
{
    ReadAvailable();
    // With 20000 bytes read since the last call only 16384 are still kept, so the caller misses
    // the oldest 3616.
    const qint64 fresh = std::min<qint64>(read_ - taken_, tail_.size());
    taken_ = read_;
    return tail_.right(fresh);
}

QString MeaningfulErrorLine(const QByteArray& tail)
{
    static const QRegularExpression logLine(QStringLiteral(R"(^\[[^\]]*:([A-Z]+):[^\]]*\]\s*(.*)$)"));
    QList<QByteArray> lines = tail.split('\n');
    if (lines.size() > EngineErrorTail::kKeptLines)
        lines = lines.mid(lines.size() - EngineErrorTail::kKeptLines);
    QString fatal;
    QString plain;
    for (const QByteArray& bytes : lines) {
        QString line = QString::fromLocal8Bit(bytes);
        for (QChar& c : line)
            if (c.category() == QChar::Other_Control)
                c = u' ';
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (const auto match = logLine.match(line); match.hasMatch()) {
            if (fatal.isEmpty() && match.captured(1) == QStringLiteral("FATAL"))
                fatal = match.captured(2).trimmed();
        } else if (plain.isEmpty()) {
            plain = line;
        }
    }
    QString chosen = fatal.isEmpty() ? plain : fatal;
    // A line of 250 characters keeps 197 and gets three dots, 200 in all.
    if (chosen.size() > EngineErrorTail::kLongestQuote)
        chosen = chosen.left(EngineErrorTail::kLongestQuote - 3) + QStringLiteral("...");
    return chosen;
}
