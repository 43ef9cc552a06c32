#include <gtest/gtest.h>

#include <cstring>

#include "base/capture_job.h"

const char* PixVersion();

TEST(Version, IsTheProductVersion)
{
    EXPECT_STREQ(PixVersion(), "1.5.2.0");
}

TEST(CaptureJob, DefaultsAreTheEmptyJob)
{
    const TCaptureJob job;
    EXPECT_TRUE(job.Address.isEmpty());
    EXPECT_EQ(job.MessageBackColor, 16777215);
    EXPECT_EQ(job.MessageFontColor, 0);
    EXPECT_EQ(job.MessageFontSize, 16);
    EXPECT_EQ(job.TimeoutSeconds, 0);
}
