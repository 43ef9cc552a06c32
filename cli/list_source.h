#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// One line of a list that is not blank, and where it stands.
struct ListLine {
    int number = 0;  // from 1, blank lines counted
    QString text;
};

// The lines of a page list, as they come; blank lines are no pages and are
// left out. A regular file is read at once;
// standard input ("-") or a pipe is read as its lines arrive, from the event
// loop, so that the first pages start before the list is complete and
// nothing waits for a writer that is slow to finish.
class TListSource final : public QObject {
    Q_OBJECT
public:
    // Opens the list; null with the reason in error when it cannot be read.
    // takes: whether the line of that number is this run's (all when empty).
    static std::unique_ptr<TListSource> Open(const QString& path, QString& error,
                                             std::function<bool(int)> takes = {});
    ~TListSource() override;

    // The next whole line, without its line end, once it has arrived.
    std::optional<ListLine> NextLine();
    // No line is waiting and no more will come.
    bool AtEnd() const { return lines_.empty() && ended_; }
    // Every line has been read (some may still wait to be handed out).
    bool Complete() const { return ended_; }
    int Waiting() const { return int(lines_.size()); }
    // Why the list ended before its end, or empty.
    const QString& ReadError() const { return readError_; }

signals:
    // Lines have arrived, or the list has ended.
    void Arrived();

private:
    TListSource() = default;
    void Take(const QByteArray& bytes);
    void End();
    void ReadAvailable();

    int fd_ = -1;
    bool ownsFd_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray partial_;
    std::deque<ListLine> lines_;
    int linesSeen_ = 0;
    std::function<bool(int)> takes_;
    bool ended_ = false;
    QString readError_;
};
