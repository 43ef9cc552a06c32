#pragma once

#include <QString>

#include <memory>

// A memory cgroup of the test's own, below the one the test runs in, with a
// limit on the memory of every process put into it (cgroup v1's memory
// controller, where this machine lets us write it). Removed with the object,
// once the processes in it have ended.
class MemoryCgroup {
public:
    // Null, with the reason in whyNot, where no such cgroup can be made.
    static std::unique_ptr<MemoryCgroup> Create(qint64 limitBytes, QString* whyNot);
    ~MemoryCgroup();
    MemoryCgroup(const MemoryCgroup&) = delete;
    MemoryCgroup& operator=(const MemoryCgroup&) = delete;

    // Puts the calling process into the cgroup; async-signal-safe, for a
    // child between fork and exec. False when it failed.
    bool JoinFromChild() const;

    // How often the limit was hit and the kernel killed a process for it.
    qint64 OomKills() const;

    // The most memory the processes in it have used together, in bytes.
    qint64 PeakUsage() const;

private:
    explicit MemoryCgroup(QString folder);

    QString folder_;
    QByteArray procsFile_;
};
