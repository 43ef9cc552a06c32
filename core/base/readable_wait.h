#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Waits on the event loop, never blocking it, until every FIFO and device
// among some files has something to read (or its writer has come and gone),
// so that reading them then is quick: a FIFO nobody writes yet leaves the
// time limit, signals and other pages running meanwhile. The files stay open
// while this lives, so that what a writer left in a FIFO is still there
// when it is read.
class ReadableWait final : public QObject {
public:
    // The files among paths that a read would wait for now.
    static QStringList Waiting(const QStringList& paths);

    // ready runs once, from the event loop, when none of paths waits.
    ReadableWait(QStringList paths, std::function<void()> ready);
    ~ReadableWait() override;

private:
    void Next();

    QStringList paths_;
    std::function<void()> ready_;
    std::vector<int> fds_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
