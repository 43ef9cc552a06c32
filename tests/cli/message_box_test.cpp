#include <gtest/gtest.h>

#include "frontend/display.h"
#include "message_box.h"

namespace {

// The tests run on Qt's offscreen platform: no box may wait for a click, and
// the terminal gets every message, each kind on its own stream; every line
// of standard error begins with the program's name.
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
        {MessageKind::Warning, "Careful", "", "Pixcli: Warning: Careful\n"},
        {MessageKind::Error, "Crop size is not an integer value!", "",
         "Pixcli: Error: Crop size is not an integer value!\n"},
        {MessageKind::Failure, "Cannot open clipboard", "", "Pixcli: Cannot open clipboard.\n"},
        // One failure, one line on standard error.
        {MessageKind::Failure, "Cannot write\nthe file", "", "Pixcli: Cannot write the file.\n"},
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
