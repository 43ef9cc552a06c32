#include "support/memory_cgroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include "support/wait_until.h"

namespace {

// The folder of this process's memory cgroup (v1), or empty.
QString OwnMemoryCgroupFolder()
{
    QFile cgroups(QStringLiteral("/proc/self/cgroup"));
    if (!cgroups.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : cgroups.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() >= 3 && fields[1].split(',').contains("memory")) {
            const QString mounted = QStringLiteral("/sys/fs/cgroup/memory");
            const QString nested = mounted + QString::fromLocal8Bit(fields.mid(2).join(':'));
            // Inside a cgroup namespace the mount shows our own cgroup.
            return QFileInfo::exists(nested + QStringLiteral("/memory.limit_in_bytes")) ? nested : mounted;
        }
    }
    return {};
}

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

}  // namespace

std::unique_ptr<MemoryCgroup> MemoryCgroup::Create(qint64 limitBytes, QString* whyNot)
{
    const QString parent = OwnMemoryCgroupFolder();
    if (parent.isEmpty() || !QFileInfo::exists(parent + QStringLiteral("/memory.limit_in_bytes"))) {
        *whyNot = QStringLiteral("no cgroup v1 memory controller is mounted at /sys/fs/cgroup/memory");
        return nullptr;
    }
    const QString folder = parent + QStringLiteral("/pixtest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!QDir().mkdir(folder)) {
        *whyNot = QStringLiteral("cannot create a memory cgroup under %1 (not allowed here)").arg(parent);
        return nullptr;
    }
    std::unique_ptr<MemoryCgroup> cgroup(new MemoryCgroup(folder));
    if (!WriteText(folder + QStringLiteral("/memory.limit_in_bytes"), QByteArray::number(limitBytes))) {
        *whyNot = QStringLiteral("cannot set the limit of the memory cgroup %1").arg(folder);
        return nullptr;
    }
    return cgroup;
}

MemoryCgroup::MemoryCgroup(QString folder)
    : folder_(std::move(folder)), procsFile_(QFile::encodeName(folder_ + QStringLiteral("/cgroup.procs")))
{
}

MemoryCgroup::~MemoryCgroup()
{
    // A cgroup goes only once the last process in it has ended.
    WaitUntil([this] { return QDir().rmdir(folder_) || !QFileInfo::exists(folder_); }, 30000);
}

bool MemoryCgroup::JoinFromChild() const
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    for (pid_t pid = ::getpid(); pid > 0 || at == end; pid /= 10)
        *--at = char('0' + pid % 10);
    const int fd = ::open(procsFile_.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, at, size_t(end - at)) == end - at;
    ::close(fd);
    return written;
}

qint64 MemoryCgroup::OomKills() const
{
    QFile control(folder_ + QStringLiteral("/memory.oom_control"));
    if (!control.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : control.readAll().split('\n'))
        if (line.startsWith("oom_kill "))
            return line.mid(9).trimmed().toLongLong();
    return 0;
}

qint64 MemoryCgroup::PeakUsage() const
{
    QFile peak(folder_ + QStringLiteral("/memory.max_usage_in_bytes"));
    if (!peak.open(QIODevice::ReadOnly))
        return 0;
    return peak.readAll().trimmed().toLongLong();
}
