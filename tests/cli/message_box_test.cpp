#include <gtest/gtest.h>

#include "display.h"
#include "message_box.h"

namespace {

TEST(CliMessageBox, FailureTextGetsAFullStopAfterALetterOrDigit)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot open clipboard", "Cannot open clipboard."},
        {"Error 404", "Error 404."},
        {"Path a/", "Path a/."},
        {"Already ends.", "Already ends."},
        {"Timeout!", "Timeout!"},
        {"(quoted)", "(quoted)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureText(QString::fromLatin1(c.text)), QString::fromLatin1(c.shown)) << c.text;
}

// The tests run on Qt's offscreen platform: no box may wait for a click, and
// the terminal gets every message, each kind on its own stream.
TEST(CliMessageBox, WithoutADisplayMessagesGoToTheTerminal)
{
    ASSERT_FALSE(GraphicalDisplayReachable());
    struct Case {
        MessageKind kind;
        const char* text;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {MessageKind::Information, "Line one\r\nLine two", "Information: Line one\nLine two\n", ""},
        {MessageKind::Warning, "Careful", "", "Warning: Careful\n"},
        {MessageKind::Error, "Crop size is not an integer value!", "", "Error: Crop size is not an integer value!\n"},
        {MessageKind::Failure, "Cannot open clipboard", "", "Cannot open clipboard.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ShowMessage(c.kind, QString::fromLatin1(c.text));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

}  // namespace
