#pragma once

#include <QString>

#include <memory>

// A memory cgroup of the test's own, below the one the test runs in, with a
// limit on the memory of every process put into it: cgroup v1's memory
// controller, or a child cgroup with memory.max on cgroup v2 where the
// machine delegates the memory controller to us. Removed with the object,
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
    MemoryCgroup(QString folder, bool v2);

    QString folder_;
    bool v2_;
    QByteArray procsFile_;
};

// The folder of this process's cgroup on the cgroup v2 hierarchy, from the
// texts of /proc/self/cgroup and /proc/self/mountinfo; empty when no
// cgroup2 file system is mounted.
QString CgroupV2Folder(const QByteArray& ownCgroups, const QByteArray& mountInfo);
