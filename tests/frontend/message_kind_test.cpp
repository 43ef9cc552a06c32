/*
 * Pins down the text rules for messages: when a failure text gains a closing full stop, and which
 * caption goes with each kind.
 */
#include <gtest/gtest.h>

#include "frontend/message_kind.h"

namespace {

TEST(FrontendMessageKind, FailureTextGetsAFullStopAfterALetterOrDigit)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // A slash gains a full stop just as a letter or digit does, while a closing bracket, an
    // existing stop or an exclamation mark leaves the text unchanged.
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

TEST(FrontendMessageKind, CaptionsOfTheThreeKindsAndNoneForFailures)
{
    EXPECT_EQ(MessageCaption(MessageKind::Information), QStringLiteral("Information"));
    EXPECT_EQ(MessageCaption(MessageKind::Warning), QStringLiteral("Warning"));
    EXPECT_EQ(MessageCaption(MessageKind::Error), QStringLiteral("Error"));
    EXPECT_TRUE(MessageCaption(MessageKind::Failure).isEmpty());
}

}  // namespace
