// Pixcli inside a memory limit: a picture the machine would grant but the
// limit cannot hold is refused before it is made, with a text that says so,
// exit code 1, and nothing killed (Linux grants such an allocation and kills
// the process once its pages are touched).

#include <gtest/gtest.h>

#include <QImageReader>
#include <QJsonObject>

#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

#include "base/memory_room.h"
#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/memory_cgroup.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/picture_compare.h"

namespace {

constexpr qint64 kLimit = qint64(3) * 1024 * 1024 * 1024;

// A cgroup is the only limit the whole run can be held to: the engine
// reserves a terabyte of address space as it starts, so under RLIMIT_AS it
// ends at once (the unit tests read RLIMIT_AS and RLIMIT_DATA instead).
class PixcliMemoryLimit : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/tall.html"),
                      "<!doctype html><html><body style='margin:0'>"
                      "<div style='height:2000px; background:linear-gradient(#f00, #00f)'></div></body></html>");
        QString whyNot;
        cgroup_ = MemoryCgroup::Create(kLimit, &whyNot);
        if (!cgroup_)
            GTEST_SKIP() << "needs a memory cgroup, and " << whyNot.toStdString();
        const MemoryCgroup* cgroup = cgroup_.get();
        options_.inChild = [cgroup] {
            if (!cgroup->JoinFromChild())
                ::_exit(126);
        };
    }

    void TearDown() override
    {
        if (cgroup_) {
            EXPECT_EQ(cgroup_->OomKills(), 0) << "the kernel killed a process for the limit";
        }
        cgroup_.reset();
        PixcliEndToEnd::TearDown();
    }

    RunOptions options_;
    std::unique_ptr<MemoryCgroup> cgroup_;
};

// 60000 x 62500 pixels of 4 bytes: 15 GB, which this machine would grant.
TEST_F(PixcliMemoryLimit, ThumbnailBeyondTheLimitIsRefusedAndTheOldFileKept)
{
    const QString thumb = Out(QStringLiteral("thumb.png"));
    ASSERT_TRUE(WriteText(thumb, "the thumbnail of an earlier run"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/tall.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.png")),
                                   QStringLiteral("/t=") + thumb, QStringLiteral("/w=60000")},
                                  options_);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Not enough memory to create a thumbnail of 60000 x 62500 pixels.\n")))
        << run.err.toStdString();
    EXPECT_EQ(ReadAll(thumb), QByteArray("the thumbnail of an earlier run"));
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("thumb.png")});
}

// 32767 x 32767 pixels of 2 bytes: 2 GB, beyond what is left of 3 GB.
TEST_F(PixcliMemoryLimit, PageBeyondTheLimitLeavesItsMessageImage)
{
    const QString file = Out(QStringLiteral("page.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/tall.html")),
                                   QStringLiteral("/i=") + file, QStringLiteral("/iw=32767"),
                                   QStringLiteral("/ih=32767")},
                                  options_);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_SAME_PIXELS(DecodeIndependently(file),
                       ExpectedMessageImage(QStringLiteral("The page is too large to capture: 32767 x 32767 pixels "
                                                           "need 2047 MB of memory")),
                       0);
}

}  // namespace

namespace {

// A list of long pages, four at once, under a limit that holds two of their
// pictures at once beside what the run needs anyway: the pages that find no
// room wait for it instead of failing, and nothing is killed.
class PixcliListMemoryLimit : public PixcliEndToEnd {
protected:
    // The run with its processes in a cgroup of limit bytes; the cgroup's
    // peak use comes back in peak.
    PixcliOutcome RunInCgroup(const QStringList& arguments, qint64 limit, qint64& peak, qint64& kills)
    {
        QString whyNot;
        const std::unique_ptr<MemoryCgroup> cgroup = MemoryCgroup::Create(limit, &whyNot);
        if (!cgroup) {
            skipped_ = whyNot;
            return {};
        }
        RunOptions options;
        options.inChild = [group = cgroup.get()] {
            if (!group->JoinFromChild())
                ::_exit(126);
        };
        const PixcliOutcome run = Run(arguments, options);
        peak = cgroup->PeakUsage();
        kills = cgroup->OomKills();
        return run;
    }

    QString List(const QString& page, const QString& name)
    {
        QStringList lines;
        for (int i = 1; i <= 4; ++i)
            lines << QStringLiteral("/u=%1 /i=%2")
                         .arg(server_.Url(page), Out(QStringLiteral("%1%2.png").arg(name).arg(i)));
        return WriteListFile(dir_.path(), lines);
    }

    QString skipped_;
};

TEST_F(PixcliListMemoryLimit, LongPagesBeyondTheLimitTogetherWaitForRoomAndAllSucceed)
{
    // What four short pages at once take: the engine, its pages, Pixcli.
    const QString shortPage = ServeTallPage(server_, 2000);
    qint64 basePeak = 0, kills = 0;
    const PixcliOutcome measured = RunInCgroup({QStringLiteral("/l=") + List(shortPage, QStringLiteral("short")),
                                                QStringLiteral("/j=4"), QStringLiteral("/tc")},
                                               qint64(16) * 1024 * 1024 * 1024, basePeak, kills);
    if (!skipped_.isEmpty())
        GTEST_SKIP() << "needs a memory cgroup, and " << skipped_.toStdString();
    ASSERT_EQ(measured.exitCode, 0) << measured.err.toStdString();
    ASSERT_GT(basePeak, 0);

    // Long pages of 1920 x 40000 pixels at 3 bytes: 220 MiB a picture. The
    // limit leaves the run its own share, what the engine takes more to draw
    // long pages, the engine's reserve that every picture is checked against,
    // and two and a half pictures.
    constexpr int kHeight = 40000;
    constexpr qint64 kLongPagesDrawing = qint64(256) * 1024 * 1024;
    const qint64 picture = qint64(1920) * kHeight * 3;
    const qint64 limit = basePeak + kLongPagesDrawing + kEngineReserveBytes + picture * 5 / 2;
    const QString longPage = ServeTallPage(server_, kHeight);
    qint64 peak = 0;
    const PixcliOutcome run = RunInCgroup({QStringLiteral("/l=") + List(longPage, QStringLiteral("long")),
                                           QStringLiteral("/j=4"), QStringLiteral("/tc")},
                                          limit, peak, kills);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(kills, 0) << "the kernel killed a process for the limit";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 4u) << run.out.toStdString();
    for (const auto& [line, report] : reports) {
        EXPECT_EQ(report.value(QStringLiteral("outcome")).toString(), QStringLiteral("captured"))
            << line << ": " << report.value(QStringLiteral("error")).toString().toStdString();
        const QImageReader file(Out(QStringLiteral("long%1.png").arg(line)));
        EXPECT_EQ(file.size(), QSize(1920, kHeight)) << line;
    }
    std::cout << "limit " << limit / (1024 * 1024) << " MiB, peak " << peak / (1024 * 1024)
              << " MiB (four short pages: " << basePeak / (1024 * 1024) << " MiB)\n";
}

}  // namespace

namespace {

// Where the limits above are set on a machine with cgroup v2: below the
// process's own cgroup, found on the hierarchy's mount.
TEST(MemoryCgroupFolder, OwnCgroupOnTheV2Hierarchy)
{
    const QByteArray unifiedMount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 "
                                    "cgroup2 rw,nsdelegate,memory_recursiveprot\n";
    const QByteArray hybridMounts = "31 25 0:27 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                                    "40 25 0:35 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    const struct {
        const char* name;
        QByteArray cgroups;
        QByteArray mounts;
        QString folder;
    } cases[] = {
        {"a session of Debian 12", "0::/user.slice/user-1000.slice/session-3.scope\n", unifiedMount,
         "/sys/fs/cgroup/user.slice/user-1000.slice/session-3.scope"},
        {"the root of a container's namespace", "0::/\n", unifiedMount, "/sys/fs/cgroup"},
        {"hybrid: v1 controllers beside an empty v2", "4:memory:/ci/job\n0::/\n", hybridMounts,
         "/sys/fs/cgroup/unified"},
        {"part of the hierarchy mounted", "0::/docker/abc/inner\n",
         "50 40 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "/sys/fs/cgroup/inner"},
        {"no cgroup2 mounted", "0::/\n", "31 25 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n", ""},
        {"no v2 line", "4:memory:/ci/job\n", unifiedMount, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CgroupV2Folder(c.cgroups, c.mounts), c.folder);
    }
}

}  // namespace
