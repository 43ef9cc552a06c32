#include <gtest/gtest.h>

#include "frontend/display.h"
#include "message_box.h"

namespace {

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
