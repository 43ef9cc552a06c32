/*
 * Measures how many bytes this process can still take and compares a picture's size with that.
 * ReadMemoryLimits collects the room under the cgroup limits, the system's available memory and
 * two resource limits, mostly by parsing text files under /proc and the cgroup mounts. MemoryRoom
 * reduces those to one number after taking off the reserves, and PictureFitsInMemory sets the
 * result of PictureBytes against it. An empty optional means "no limit known" throughout, never
 * "no room".
 */
#include "base/memory_room.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <climits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// cgroup v1 writes "no limit" as the largest page-aligned 63-bit number.
constexpr qint64 kNoLimitFrom = qint64(1) << 60;

// Reads at most 1 MiB. A file that cannot be opened reads as empty, which the callers' parsing
// then takes as no number or no matching line.
QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

std::optional<qint64> ReadNumberFile(const QString& path)
{
    const QByteArray text = ReadSmallFile(path).trimmed();
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// An empty side does not count as zero: empty and 5 give 5, and the result is empty only when both
// sides are.
std::optional<qint64> Smaller(std::optional<qint64> a, std::optional<qint64> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// One line of /proc/self/mountinfo, as far as it is needed here.
struct Mount {
    QString root;  // the folder of the mounted file system shown at the mount point
    QString mountPoint;
    QByteArray type;
    QList<QByteArray> superOptions;
};

QList<Mount> ReadMounts(const QString& systemRoot)
{
    QList<Mount> mounts;
    const QList<QByteArray> lines = ReadSmallFile(systemRoot + "proc/self/mountinfo").split('\n');
    for (const QByteArray& line : lines) {
        // The number of optional fields before the dash varies from line to line, so the type and
        // the options are counted from the dash, not from the start.
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> before = line.left(dash).split(' ');
        const QList<QByteArray> after = line.mid(dash + 3).split(' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        mounts.push_back({QFile::decodeName(before[3]), QFile::decodeName(before[4]), after[0], after[2].split(',')});
    }
    return mounts;
}

// The folder of the cgroup at cgroupPath under a mount of its hierarchy.
QString CgroupFolder(const QString& systemRoot, const Mount& mount, const QString& cgroupPath)
{
    QString relative = cgroupPath;
    // A mount may show only part of the hierarchy. With root "/a" and mount point "/m", the path
    // "/a/b" becomes "/m/b"; a path that does not start with the root gives an empty folder, and
    // the caller tries the next mount.
    if (mount.root != u"/") {
        if (!relative.startsWith(mount.root))
            return {};
        relative = relative.mid(mount.root.size());
    }
    return QDir::cleanPath(systemRoot + mount.mountPoint + u'/' + relative);
}

// The smallest limit-minus-use from the cgroup's folder up to the mount
// point: a parent's limit holds for all its children together.
std::optional<qint64> RoomAlongPath(const QString& systemRoot, const Mount& mount, const QString& folder,
                                    const char* limitFile, const char* usageFile)
{
    const QString top = QDir::cleanPath(systemRoot + mount.mountPoint);
    std::optional<qint64> room;
    QString at = folder;
    for (;;) {
        const QByteArray limitText = ReadSmallFile(at + u'/' + QLatin1String(limitFile)).trimmed();
        bool isNumber = false;
        const qint64 limit = limitText.toLongLong(&isNumber);
        // "max" in v2 is not a number and v1's "no limit" is above kNoLimitFrom, so neither
        // changes the room. Use can exceed the limit: 1000 less 1200 counts as 0.
        if (isNumber && limit >= 0 && limit < kNoLimitFrom) {
            const qint64 used = ReadNumberFile(at + u'/' + QLatin1String(usageFile)).value_or(0);
            room = Smaller(room, std::max<qint64>(0, limit - used));
        }
        // The mount point itself is measured before the walk ends here. The other two tests end it
        // for a folder that is not below the mount point.
        if (at == top || !at.startsWith(top) || at.size() <= top.size())
            break;
        at = at.left(at.lastIndexOf(u'/'));
    }
    return room;
}

std::optional<qint64> CgroupRoom(const QString& systemRoot)
{
    const QList<Mount> mounts = ReadMounts(systemRoot);
    std::optional<qint64> room;
    const QList<QByteArray> lines = ReadSmallFile(systemRoot + "proc/self/cgroup").split('\n');
    for (const QByteArray& line : lines) {
        // hierarchy-id:controllers:path; the path may itself hold colons.
        const qsizetype first = line.indexOf(':');
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray hierarchy = line.left(first);
        const QList<QByteArray> controllers = line.mid(first + 1, second - first - 1).split(',');
        const QString path = QFile::decodeName(line.mid(second + 1));
        // The v2 line reads "0::/path". Splitting its empty controller field gives a list of one
        // empty entry, not an empty list.
        const bool unified = hierarchy == "0" && controllers == QList<QByteArray>{QByteArray()};
        if (!unified && !controllers.contains("memory"))
            continue;
        for (const Mount& mount : mounts) {
            const bool matches = unified ? mount.type == "cgroup2"
                                         : mount.type == "cgroup" && mount.superOptions.contains("memory");
            if (!matches)
                continue;
            const QString folder = CgroupFolder(systemRoot, mount, path);
            if (folder.isEmpty())
                continue;
            // With v1 and v2 mounted side by side, both lines can contribute, and the smaller room
            // holds.
            room = Smaller(room, unified ? RoomAlongPath(systemRoot, mount, folder, "memory.max", "memory.current")
                                         : RoomAlongPath(systemRoot, mount, folder, "memory.limit_in_bytes",
                                                         "memory.usage_in_bytes"));
            break;
        }
    }
    return room;
}

std::optional<qint64> MemAvailable(const QString& systemRoot)
{
    const QList<QByteArray> lines = ReadSmallFile(systemRoot + "proc/meminfo").split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        bool ok = false;
        // The name and its colon take 13 characters. "MemAvailable: 2048 kB" gives 2048 here and
        // 2097152 bytes as the result.
        const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok && kilobytes >= 0)
            return kilobytes * 1024;
    }
    return std::nullopt;
}

// The room under a resource limit, given what the process already holds of
// it (in pages, as /proc/self/statm counts).
std::optional<qint64> RoomUnderLimit(int resource, qint64 usedPages)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    // rlim_t is unsigned, so a larger value is capped before the cast, which would otherwise make
    // it negative.
    const qint64 soft = limit.rlim_cur > rlim_t(LLONG_MAX) ? LLONG_MAX : qint64(limit.rlim_cur);
    return std::max<qint64>(0, soft - usedPages * qint64(::sysconf(_SC_PAGESIZE)));
}

qint64 PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // When the system does not tell its memory, 1 TiB stands in for it.
    if (pages <= 0 || pageSize <= 0)
        return qint64(1) << 40;
    return qint64(pages) * pageSize;
}

}  // namespace

MemoryLimits ReadMemoryLimits(const QString& systemRoot)
{
    // The paths appended to the root start without a slash ("proc/meminfo"), so the root has to
    // end with one.
    const QString root = systemRoot.endsWith(u'/') ? systemRoot : systemRoot + u'/';
    MemoryLimits limits;
    limits.cgroup = CgroupRoom(root);
    limits.available = MemAvailable(root);
    // size resident shared text lib data dt: the first is the virtual size,
    // the sixth the data and stack.
    const QList<QByteArray> statm = ReadSmallFile(QStringLiteral("/proc/self/statm")).trimmed().split(' ');
    limits.addressSpace = RoomUnderLimit(RLIMIT_AS, statm.value(0).toLongLong());
    limits.dataSegment = RoomUnderLimit(RLIMIT_DATA, statm.value(5).toLongLong());
    return limits;
}

qint64 MemoryRoom(const MemoryLimits& limits)
{
    std::optional<qint64> room;
    // Each reserve comes off the smaller room of its pair, and only then are the pairs compared.
    // With 4 GiB in the cgroup, 3 GiB available and 2 GiB of address space, the shared side leaves
    // 2 GiB and the own side 1920 MiB, which is the answer.
    if (const auto shared = Smaller(limits.cgroup, limits.available))
        room = *shared - kEngineReserveBytes;
    if (const auto own = Smaller(limits.addressSpace, limits.dataSegment))
        room = Smaller(room, *own - kOwnReserveBytes);
    if (!room)
        room = PhysicalMemory() - kEngineReserveBytes;
    // A room smaller than its reserve is negative up to this point.
    return std::max<qint64>(0, *room);
}

std::optional<qint64> PictureBytes(qint64 width, qint64 height, int bytesPerPixel)
{
    if (width < 0 || height < 0 || bytesPerPixel < 1 || bytesPerPixel > 16 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    // Rounds up to a multiple of 4: 5 pixels at 3 bytes are 15, padded to 16. The checks above
    // keep this product far below 64 bits.
    const qint64 rowBytes = (width * bytesPerPixel + 3) / 4 * 4;
    if (rowBytes > INT_MAX)
        return std::nullopt;
    // Both factors are at most INT_MAX by now, so the product cannot overflow. A side of 0 gives 0
    // bytes, not an empty result.
    return rowBytes * height;
}

bool PictureFitsInMemory(qint64 width, qint64 height, int bytesPerPixel)
{
    // The limits are read again on each call because use changes between pictures. A size that
    // cannot exist is refused like one that is too large.
    const std::optional<qint64> bytes = PictureBytes(width, height, bytesPerPixel);
    return bytes && *bytes <= MemoryRoom(ReadMemoryLimits());
}
