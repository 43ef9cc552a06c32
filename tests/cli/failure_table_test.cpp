#include "failure_table.h"

#include "exit_code.h"
#include "frontend/failure_texts.h"

#include <gtest/gtest.h>

// How Pixcli shows each kind of failure: the table's rows, and the texts.

namespace {

using K = TFailureKind;
using S = TFailureShown;

TEST(PixcliFailureTable, EachKindIsShownAsTheRunLifecycleSays)
{
    struct Case {
        TFailureKind kind;
        TFailureShown shown, suppressed;
        int exitCode = kExitRunFailed;
    };
    // "/s" changes two rows: a failed write is silent, a too-small page a
    // message image.
    const Case cases[] = {
        {K::Start, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput},
        {K::Navigation, S::MessageImage, S::MessageImage},
        {K::TimeLimit, S::MessageImage, S::MessageImage},
        {K::EngineLost, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput},
        {K::NoDocument, S::MessageImageWithoutTimeLimit, S::MessageImageWithoutTimeLimit},
        {K::Capture, S::MessageImageBeforeOutput, S::MessageImageBeforeOutput},
        {K::SizeCheck, S::ErrorBox, S::MessageImage},
        {K::UnsupportedExtension, S::MessageImage, S::MessageImage},
        {K::Write, S::FailureBox, S::ErrorLine},
        {K::Output, S::FailureBox, S::FailureBox},
        {K::Stopped, S::FailureBox, S::FailureBox},
        // A request the engine cannot read is an unusable command line.
        {K::Request, S::ErrorBox, S::ErrorBox, kExitUnusableCommandLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const TFailureRow& row = PixcliFailureRow(c.kind);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.shown, c.shown);
        EXPECT_EQ(row.suppressed, c.suppressed);
        EXPECT_EQ(row.exitCode, c.exitCode);
    }
}

TEST(PixcliFailureTable, TextsOfTheNavigationErrorAndTheSizeCheck)
{
    const TCaptureFailure navigation{K::Navigation, QString(), QStringLiteral("http://127.0.0.1:1/x"), -102};
    EXPECT_EQ(PixcliFailureText(navigation, S::MessageImage),
              QStringLiteral("Unable to retrieve data from \"http://127.0.0.1:1/x\"! Error Code: -102."));

    const TCaptureFailure tooSmall{K::SizeCheck, QStringLiteral("Unable to determine Page width and height!"), {}, 0};
    EXPECT_EQ(PixcliFailureText(tooSmall, S::ErrorBox), SizeCheckBoxText());
    EXPECT_EQ(PixcliFailureText(tooSmall, S::MessageImage), tooSmall.Text);

    const TCaptureFailure write{K::Write, QStringLiteral("Cannot create file /x/y.png"), {}, 0};
    EXPECT_EQ(PixcliFailureText(write, S::ErrorLine), write.Text);
}

}  // namespace
