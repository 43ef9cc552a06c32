/*
 * Checks how much memory a picture may take: the arithmetic on given limits, the size of a picture
 * in bytes, and the reading of the limits from the system. The reading is tested in two ways, once
 * with real resource limits lowered for a moment on this process, and otherwise with a temporary
 * folder that imitates the proc and cgroup files. Those files must be written before
 * ReadMemoryLimits is called on the folder's root.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <climits>
#include <sys/resource.h>
#include <unistd.h>

#include "base/memory_room.h"

namespace {

constexpr qint64 kMB = 1024 * 1024;
constexpr qint64 kGB = 1024 * kMB;

// Each limit first loses its own reserve, and the smallest remainder is the room, never below 0.
// With MemAvailable and RLIMIT_AS both at 1 GB, the engine's reserve decides because it leaves
// less. A limit of 100 MB is smaller than that reserve and gives 0, not a negative room.
TEST(MemoryRoom, TheSmallestLimitHoldsLessItsReserve)
{
    const std::nullopt_t none = std::nullopt;
    const struct {
        const char* what;
        MemoryLimits limits;  // cgroup, MemAvailable, RLIMIT_AS, RLIMIT_DATA
        qint64 room;
    } cases[] = {
        {"MemAvailable alone", {none, 4 * kGB, none, none}, 4 * kGB - kEngineReserveBytes},
        {"a cgroup below MemAvailable", {3 * kGB, 20 * kGB, none, none}, 3 * kGB - kEngineReserveBytes},
        // The process's own limits do not hold the engine, which has its own.
        {"RLIMIT_AS below the rest", {3 * kGB, 20 * kGB, 2 * kGB, none}, 2 * kGB - kOwnReserveBytes},
        {"RLIMIT_DATA below RLIMIT_AS", {none, 20 * kGB, 8 * kGB, kGB}, kGB - kOwnReserveBytes},
        {"a shared limit below the own ones", {none, kGB, kGB, none}, kGB - kEngineReserveBytes},
        {"less than the reserve", {100 * kMB, 20 * kGB, none, none}, 0},
        {"nothing left at all", {none, 0, 0, none}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MemoryRoom(c.limits), c.room);
    }
    // Without any limit known, the machine's memory counts.
    const qint64 physical = qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    EXPECT_EQ(MemoryRoom({}), physical - kEngineReserveBytes);
}

// A row is rounded up to a multiple of 4 bytes, then multiplied by the height: 3 pixels of 2 bytes
// are 6, padded to 8, times 5 rows is 40. A side of 0 is a valid size of 0 bytes, while a negative
// side has no size. Only the width and the row are held to the int range; the total may go far
// beyond it.
TEST(MemoryRoom, PictureBytesAsQImageHoldsThem)
{
    const struct {
        qint64 width, height;
        int bytesPerPixel;
        std::optional<qint64> bytes;
    } cases[] = {
        {1920, 1080, 2, 1920 * 1080 * 2},
        {3, 5, 2, 8 * 5},  // rows padded to 4 bytes
        {3, 5, 3, 12 * 5},
        {0, 5, 4, 0},
        {32767, 32767, 2, qint64(65536) * 32767},
        {60000, 62500, 4, qint64(240000) * 62500},
        {-1, 5, 4, std::nullopt},
        {5, -1, 4, std::nullopt},
        {qint64(INT_MAX) + 1, 1, 1, std::nullopt},
        {INT_MAX / 2 + 1, 1, 4, std::nullopt},  // a row beyond 2 GB
        {100000, INT_MAX, 4, qint64(400000) * INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bytesPerPixel);
        EXPECT_EQ(PictureBytes(c.width, c.height, c.bytesPerPixel), c.bytes);
    }
}

// Expects a machine with room for about 8 MB (1920 * 1080 * 4 bytes) but not for 40 GB. A negative
// side counts as not fitting.
TEST(MemoryRoom, APictureBeyondTheMachineNeverFits)
{
    EXPECT_TRUE(PictureFitsInMemory(1920, 1080, 4));
    EXPECT_FALSE(PictureFitsInMemory(100000, 100000, 4));  // 40 GB
    EXPECT_FALSE(PictureFitsInMemory(-5, 10, 4));
}

// The process's own limits count what it already holds: a limit set just
// above the present size leaves about the difference.
TEST(MemoryRoom, ResourceLimitsLeaveWhatTheProcessDoesNotHoldYet)
{
    // Reads one field of statm, which counts in pages, and turns it into bytes. Field 0 is the
    // whole address space and field 5 is data and stack, matching the two limits tested below.
    const auto pagesInUse = [](int field) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        EXPECT_TRUE(statm.open(QIODevice::ReadOnly));
        return statm.readAll().trimmed().split(' ').value(field).toLongLong() * sysconf(_SC_PAGESIZE);
    };
    for (const auto& [resource, field] : {std::pair{RLIMIT_AS, 0}, std::pair{RLIMIT_DATA, 5}}) {
        SCOPED_TRACE(resource == RLIMIT_AS ? "RLIMIT_AS" : "RLIMIT_DATA");
        rlimit old{};
        ASSERT_EQ(getrlimit(resource, &old), 0);
        const qint64 headroom = 512 * kMB;
        rlimit lowered = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        lowered.rlim_cur = rlim_t(pagesInUse(field) + headroom);
        // With a limit already below this value, setting it would raise the limit instead of
        // lowering it.
        if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < lowered.rlim_cur)
            GTEST_SKIP() << "the limit is lower already";
        ASSERT_EQ(setrlimit(resource, &lowered), 0);
        const MemoryLimits limits = ReadMemoryLimits();
        // The old limit comes back before any result is checked, because a failing ASSERT returns
        // at once and would leave the lowered limit to the tests that follow.
        ASSERT_EQ(setrlimit(resource, &old), 0);

        const std::optional<qint64> room = resource == RLIMIT_AS ? limits.addressSpace : limits.dataSegment;
        ASSERT_TRUE(room.has_value());
        EXPECT_LE(*room, headroom);
        EXPECT_GE(*room, headroom - 64 * kMB);  // what reading the limits took
    }
    // An unlimited resource reads as no value, not as a huge number. This expects a process
    // started without an address space limit.
    EXPECT_FALSE(ReadMemoryLimits().addressSpace.has_value());
}

// A folder laid out like / for the files the limits are read from.
class FakeSystem {
public:
    FakeSystem() { EXPECT_TRUE(dir_.isValid()); }
    QString Root() const { return dir_.path() + u'/'; }
    // The path is relative to the root, without a leading slash, and its folders are made on the
    // way. The file is closed on return, so its text is on disk before the limits are read. A
    // failing ASSERT leaves only this method, not the calling test.
    void Write(const QString& path, const QByteArray& text)
    {
        const QString full = dir_.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    QTemporaryDir dir_;
};

TEST(MemoryRoom, CgroupV2LimitsAlongThePathAndMemAvailable)
{
    FakeSystem system;
    system.Write("proc/self/cgroup", "0::/user.slice/pix.scope\n");
    system.Write("proc/self/mountinfo", "22 1 0:20 / /proc rw - proc proc rw\n"
                                        "31 22 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n");
    system.Write("proc/meminfo", "MemTotal:       24000000 kB\nMemAvailable:   20000000 kB\n");
    // The scope itself has no limit; its slice allows 3 GB and uses 1 GB.
    system.Write("sys/fs/cgroup/user.slice/pix.scope/memory.max", "max\n");
    system.Write("sys/fs/cgroup/user.slice/pix.scope/memory.current", "104857600\n");
    // The limit of a parent binds the scope as well: 3221225472 - 1073741824 leaves 2 GB, although
    // the scope itself says "max".
    system.Write("sys/fs/cgroup/user.slice/memory.max", "3221225472\n");
    system.Write("sys/fs/cgroup/user.slice/memory.current", "1073741824\n");

    const MemoryLimits limits = ReadMemoryLimits(system.Root());
    EXPECT_EQ(limits.cgroup, 2 * kGB);
    EXPECT_EQ(limits.available, qint64(20000000) * 1024);
}

// The cgroup path has to be taken relative to the root of its mount. With "/process_api" mounted,
// "/process_api/job" is found under "memory/job"; with "/" mounted, under
// "memory/process_api/job". The cpu lines must be passed over in both files.
TEST(MemoryRoom, CgroupV1MemoryHierarchyInAndOutOfANamespace)
{
    for (const bool namespaced : {false, true}) {
        SCOPED_TRACE(namespaced ? "mounted at the cgroup's parent" : "mounted at the hierarchy's root");
        FakeSystem system;
        system.Write("proc/self/cgroup", "5:cpu,cpuacct:/process_api/job\n4:memory:/process_api/job\n0::/\n");
        system.Write("proc/self/mountinfo",
                     QByteArray("32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
                                "35 31 0:32 ")
                         + (namespaced ? "/process_api" : "/")
                         + " /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n");
        const QString job = namespaced ? "sys/fs/cgroup/memory/job/" : "sys/fs/cgroup/memory/process_api/job/";
        system.Write(job + "memory.limit_in_bytes", "1073741824\n");
        system.Write(job + "memory.usage_in_bytes", "104857600\n");
        // No limit written the way cgroup v1 writes it.
        system.Write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
        system.Write("sys/fs/cgroup/memory/memory.usage_in_bytes", "2968928256\n");

        const MemoryLimits limits = ReadMemoryLimits(system.Root());
        EXPECT_EQ(limits.cgroup, kGB - 100 * kMB);
        // No meminfo was written, so the value stays unset; a 0 would mean that no memory is left.
        EXPECT_FALSE(limits.available.has_value());
    }
}

TEST(MemoryRoom, NoCgroupLimitWhereNoneIsSet)
{
    FakeSystem system;
    system.Write("proc/self/cgroup", "0::/\n");
    system.Write("proc/self/mountinfo", "31 22 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
    system.Write("sys/fs/cgroup/cgroup.controllers", "memory\n");
    EXPECT_FALSE(ReadMemoryLimits(system.Root()).cgroup.has_value());
}

}  // namespace
