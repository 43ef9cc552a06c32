#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "base/result.h"

// One line of a list that is not blank, and where it stands.
struct ListLine {
    int number = 0;  // from 1, blank lines counted
    QString text;
    // Why the line can be no page (it holds a NUL byte), or empty.
    QString unusable;
};

// The lines of a page list, as they come; blank lines are no pages and are
// left out. Nothing is read far ahead of the pages: a regular file is read
// a slice at a time as its lines are taken, standard input ("-"), a pipe or
// a terminal from the event loop as its lines arrive, so that the first
// pages start before the list is complete, nothing waits for a writer that
// is slow to finish (or never comes), and reading any list takes little
// memory. A line longer than kLongestLine ends the reading: such a file is
// no list of pages.
class TListSource final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kLongestLine = 1024 * 1024;

    // Opens the list, or fails with the reason it cannot be read. Never
    // waits: a FIFO that nobody writes to yet opens at once.
    // takes: whether the line of that number is this run's (all when empty).
    static Result<std::unique_ptr<TListSource>> Open(const QString& path, std::function<bool(int)> takes = {});
    ~TListSource() override;

    // The next whole line, without its line end, once it has arrived.
    std::optional<ListLine> NextLine();
    // No line is waiting and no more will come.
    bool AtEnd();
    // The number of lines still to come is known (Waiting()).
    bool Complete() const { return ended_ || counted_; }
    // The lines not yet handed out: those read, or for a regular file all
    // that are left in it.
    int Waiting() const;
    // Why the list ended before its end, or empty.
    const QString& ReadError() const { return readError_; }

signals:
    // Lines have arrived, or the list has ended.
    void Arrived();

private:
    bool Takes(int lineNumber) const { return !takes_ || takes_(lineNumber); }
    TListSource() = default;
    void CountLines();
    void Refill();
    void ReadSlice();
    void Take(const char* bytes, qsizetype size);
    void TakeLine(QByteArray line);
    void TooLong(int lineNumber);
    void End();
    void ReadAvailable();

    int fd_ = -1;
    bool ownsFd_ = false;
    // A regular file, read on demand rather than from the event loop.
    bool regular_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray partial_;
    std::deque<ListLine> lines_;
    int linesSeen_ = 0;
    // A regular file's non-blank lines, counted when it was opened.
    bool counted_ = false;
    int linesCounted_ = 0;
    int linesHandedOut_ = 0;
    // Whether a line of that number is this run's share; empty: every line.
    std::function<bool(int)> takes_;
    bool ended_ = false;
    QString readError_;
};
