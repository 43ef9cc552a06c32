/*
 * Makes a child cgroup with a memory limit and reads the kernel's counters from its files. Create
 * tries the v1 memory controller first and turns to v2 when no v1 limit file is found; the choice
 * is kept in the object, because the two versions name their counter files differently. A forked
 * child joins by writing its own pid, and the counters are read while the object lives, since its
 * destructor removes the folder. The path of the v2 parent is worked out from the texts of two
 * proc files, apart from any file access.
 */
#include "support/memory_cgroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <functional>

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
        // A v1 line looks like "4:memory:/a/b". Controllers may share one hierarchy, as in
        // "cpu,memory", so the second field is split too; in the v2 line "0::/a" it is empty and
        // does not match.
        if (fields.size() >= 3 && fields[1].split(',').contains("memory")) {
            const QString mounted = QStringLiteral("/sys/fs/cgroup/memory");
            // The path may contain colons itself, so everything after the second one is joined
            // again.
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
    // QFile buffers the text, so a value the kernel refuses shows up only at the flush; without it
    // a rejected limit would count as set.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

QByteArray ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1024 * 1024) : QByteArray();
}

// The value of key in a flat-keyed cgroup file ("oom_kill 3").
qint64 KeyedValue(const QByteArray& text, const QByteArray& key)
{
    // The space after the key keeps "oom_kill" from matching the line "oom_kill_disable 0". A
    // missing key, or an unreadable file passed on as empty text, counts as 0.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    return 0;
}

QString NewFolderName(const QString& parent)
{
    // Twelve random hex digits keep test programs that run side by side from choosing the same
    // folder.
    return parent + QStringLiteral("/pixtest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// cgroup v2: a child of our own cgroup, which has the memory controller when
// our cgroup passes it on (cgroup.subtree_control), or can be made to.
std::unique_ptr<MemoryCgroup> CreateV2(qint64 limitBytes, QString* whyNot,
                                       const std::function<std::unique_ptr<MemoryCgroup>(QString)>& make)
{
    const QString parent = CgroupV2Folder(ReadText(QStringLiteral("/proc/self/cgroup")),
                                          ReadText(QStringLiteral("/proc/self/mountinfo")));
    if (parent.isEmpty()) {
        *whyNot = QStringLiteral("no cgroup v1 memory controller is mounted at /sys/fs/cgroup/memory, "
                                 "and no cgroup v2 hierarchy either");
        return nullptr;
    }
    if (!ReadText(parent + QStringLiteral("/cgroup.controllers")).trimmed().split(' ').contains("memory")) {
        *whyNot =
            QStringLiteral("the cgroup v2 memory controller is not delegated to %1 (cgroup.controllers)").arg(parent);
        return nullptr;
    }
    const QString folder = NewFolderName(parent);
    if (!QDir().mkdir(folder)) {
        *whyNot = QStringLiteral("cannot create a cgroup under %1 (not delegated to this user)").arg(parent);
        return nullptr;
    }
    // From here on the object owns the folder, so every failing return below removes it again.
    std::unique_ptr<MemoryCgroup> cgroup = make(folder);
    const QString max = folder + QStringLiteral("/memory.max");
    // The child has memory.max only while its parent passes the controller on. The result of this
    // write is not looked at, because the second test for the file decides.
    if (!QFileInfo::exists(max))
        WriteText(parent + QStringLiteral("/cgroup.subtree_control"), "+memory");
    if (!QFileInfo::exists(max)) {
        *whyNot = QStringLiteral("%1 passes no memory controller to its children (cgroup.subtree_control; "
                                 "a cgroup that holds processes cannot)")
                      .arg(parent);
        return nullptr;
    }
    if (!WriteText(max, QByteArray::number(limitBytes))) {
        *whyNot = QStringLiteral("cannot set memory.max of the cgroup %1").arg(folder);
        return nullptr;
    }
    // As under v1, where the limit leaves swap aside, nothing is swapped out
    // past it either; not every machine has swap.
    if (QFileInfo::exists(folder + QStringLiteral("/memory.swap.max")))
        WriteText(folder + QStringLiteral("/memory.swap.max"), "0");
    return cgroup;
}

}  // namespace

QString CgroupV2Folder(const QByteArray& ownCgroups, const QByteArray& mountInfo)
{
    QString path;
    for (const QByteArray& line : ownCgroups.split('\n'))
        if (line.startsWith("0::"))
            path = QString::fromLocal8Bit(line.mid(3).trimmed());
    if (path.isEmpty())
        return {};
    // mountinfo: id parent major:minor root mount-point options... - type source options
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the file system type is found from the lone "-"
        // before it. The test against 5 also covers a line without a dash (-1) and keeps fields 3
        // and 4 within the list.
        const auto dash = fields.indexOf("-");
        if (dash < 5 || dash + 1 >= fields.size() || fields[dash + 1] != "cgroup2")
            continue;
        const QString root = QString::fromLocal8Bit(fields[3]);
        const QString mountPoint = QString::fromLocal8Bit(fields[4]);
        // A mount of part of the hierarchy (a container's) shows it at the
        // mount point.
        QString below = path;
        // With path /box/a/test, root /box/a and mount point /sys/fs/cgroup the result is
        // /sys/fs/cgroup/test. Comparing with the slash added keeps a root of /box/a from cutting
        // the path /box/abc.
        if (root != QStringLiteral("/") && (below == root || below.startsWith(root + u'/')))
            below = below.mid(root.size());
        return below == QStringLiteral("/") || below.isEmpty() ? mountPoint : mountPoint + below;
    }
    return {};
}

std::unique_ptr<MemoryCgroup> MemoryCgroup::Create(qint64 limitBytes, QString* whyNot)
{
    const QString parent = OwnMemoryCgroupFolder();
    // The folder may be just the usual mount point, returned without a check, so the limit file is
    // looked for here.
    if (parent.isEmpty() || !QFileInfo::exists(parent + QStringLiteral("/memory.limit_in_bytes")))
        return CreateV2(limitBytes, whyNot, [](QString folder) {
            // The constructor is private; this lambda, written inside a member, may call it on
            // behalf of the free function CreateV2.
            return std::unique_ptr<MemoryCgroup>(new MemoryCgroup(std::move(folder), true));
        });
    const QString folder = NewFolderName(parent);
    if (!QDir().mkdir(folder)) {
        *whyNot = QStringLiteral("cannot create a memory cgroup under %1 (not allowed here)").arg(parent);
        return nullptr;
    }
    std::unique_ptr<MemoryCgroup> cgroup(new MemoryCgroup(folder, false));
    if (!WriteText(folder + QStringLiteral("/memory.limit_in_bytes"), QByteArray::number(limitBytes))) {
        *whyNot = QStringLiteral("cannot set the limit of the memory cgroup %1").arg(folder);
        return nullptr;
    }
    return cgroup;
}

// The path of cgroup.procs is encoded now, because JoinFromChild runs where allocating memory is
// not allowed. It is built from folder_, which is declared first and so initialised first.
MemoryCgroup::MemoryCgroup(QString folder, bool v2)
    : folder_(std::move(folder)),
      v2_(v2),
      procsFile_(QFile::encodeName(folder_ + QStringLiteral("/cgroup.procs")))
{
}

// The kernel refuses to remove a cgroup that still holds processes, so rmdir is tried again until
// it succeeds, the folder is gone or the deadline passes.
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
    // The digits are written from the end of the buffer backwards: pid 407 stores 7, 0, 4 and
    // leaves "407" at at. This takes no library formatting, which might allocate or lock after a
    // fork.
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
    if (v2_)
        return KeyedValue(ReadText(folder_ + QStringLiteral("/memory.events")), "oom_kill");
    return KeyedValue(ReadText(folder_ + QStringLiteral("/memory.oom_control")), "oom_kill");
}

qint64 MemoryCgroup::PeakUsage() const
{
    const QString peak = folder_
                         + (v2_ ? QStringLiteral("/memory.peak") : QStringLiteral("/memory.max_usage_in_bytes"));
    // A file that is missing or cannot be read gives 0, so 0 does not prove that no memory was
    // used.
    return ReadText(peak).trimmed().toLongLong();
}
