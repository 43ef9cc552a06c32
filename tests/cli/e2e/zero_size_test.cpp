// Sizes that can only give a wrong picture fail clearly: a thumbnail of zero
// size ends the run with exit code 1 and a text that says why, and never
// replaces a good file with an empty one.

#include <gtest/gtest.h>

#include "cli/e2e/pixcli_run.h"
#include "support/files.h"

namespace {

class PixcliZeroSize : public PixcliEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(PixcliZeroSize, ThumbnailOfZeroSizeFailsAndKeepsTheOldFile)
{
    server_.Serve(QStringLiteral("/page.html"), "<!doctype html><p>A page.</p>");
    const QString thumb = Out(QStringLiteral("thumb.png"));
    ASSERT_TRUE(WriteText(thumb, "the thumbnail of an earlier run"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/page.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.png")),
                                   QStringLiteral("/t=") + thumb, QString::fromLatin1(GetParam())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Cannot create a thumbnail of 0 x 0 pixels: a size must be at least 1 pixel.\n")))
        << run.err.toStdString();
    EXPECT_EQ(ReadAll(thumb), QByteArray("the thumbnail of an earlier run"));
    // The thumbnail comes first: the page itself is not written either.
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("thumb.png")});
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixcliZeroSize, ::testing::Values("/w=0", "/h=0", "/p=0"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(1, param.param[1]) + "Zero";
                         });

}  // namespace
