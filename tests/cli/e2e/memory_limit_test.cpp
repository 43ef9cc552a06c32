// Pixcli inside a memory limit: a picture the machine would grant but the
// limit cannot hold is refused before it is made, with a text that says so,
// exit code 1, and nothing killed (Linux grants such an allocation and kills
// the process once its pages are touched).

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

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
