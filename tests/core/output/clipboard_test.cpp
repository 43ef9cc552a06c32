/*
 * Checks that a copied page can be pasted by another program: a child process does the copy on an
 * X server started for the test, and xclip reads it back as PNG. The tests whose names begin with
 * DISABLED_ are the bodies of those children; ordinary runs skip them, and the parent tests start
 * them by full name through RunTestInChild. A child reports only by lines on standard output,
 * which the parent matches as text, so both ends must change together. The copier child ends
 * before the paste, while the server child stays alive and answers the paste from its own event
 * loop.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/capture_error.h"
#include "output/clipboard.h"
#include "support/decoders.h"
#include "support/event_loop_gap.h"
#include "support/pictures.h"
#include "support/program_runner.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"

namespace {

// Asymmetric and odd-sized: a flip, a shift or a channel swap shows.
QImage ClipboardPage()
{
    // Red covers x 0 to 1 and y 0 to 2, blue the whole row y = 4, and green the rest.
    return MakePage(7, 5, [](int x, int y) {
        if (x < 2 && y < 3)
            return qRgb(255, 0, 0);
        return y == 4 ? qRgb(0, 0, 255) : qRgb(0, 255, 0);
    });
}

// A true-colour page: every level of each channel, which 5-6-5 cannot hold.
QImage TrueColourPage()
{
    // Row 0 runs red up while blue runs down, row 1 holds green alone and row 2 grey. At x = 200
    // the three rows hold (200, 0, 55), (0, 200, 0) and (200, 200, 200).
    QImage page(256, 3, QImage::Format_RGB888);
    for (int x = 0; x < 256; ++x) {
        page.setPixel(x, 0, qRgb(x, 0, 255 - x));
        page.setPixel(x, 1, qRgb(0, x, 0));
        page.setPixel(x, 2, qRgb(x, x, x));
    }
    return page;
}

// The copying process: it copies and ends, as Pixcli does.
void CopyAndEnd(const QImage& page)
{
    try {
        CopyPageBitmapToClipboard(page, ClipboardKeeper::HelperProcess);
        std::printf("copied\n");
    } catch (const CaptureError& error) {
        // The error becomes a line of output because the parent cannot catch it; the test without
        // a display looks for this very text.
        std::printf("failed: %s\n", error.what());
    }
}

TEST(OutputClipboardCopier, DISABLED_Child)
{
    CopyAndEnd(ClipboardPage());
}
TEST(OutputClipboardCopier, DISABLED_TrueColourChild)
{
    CopyAndEnd(TrueColourPage());
}

// Starts from the system's environment so that paths and the like stay. WAYLAND_DISPLAY goes, as a
// desktop session could otherwise be used instead of the given X display.
QProcessEnvironment WithDisplay(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Copies in a child process that then ends, and pastes as another program
// would; the pasted picture, or a null one after a failed check.
QImage CopyInChildAndPaste(const QString& child)
{
    XvfbServer server;
    EXPECT_TRUE(server.IsRunning());
    // ASSERT_ macros return without a value, so a function that returns a picture checks with
    // EXPECT_ and leaves by hand.
    if (!server.IsRunning())
        return {};
    const QProcessEnvironment environment = WithDisplay(server.Display());

    const auto copier = RunTestInChild(child, environment);
    EXPECT_TRUE(copier.finished);
    EXPECT_TRUE(copier.output.contains("copied\n")) << copier.output.toStdString();

    // TARGETS asks the clipboard's owner for the formats on offer, so a missing PNG shows apart
    // from a paste that fails.
    const auto targets = RunProgram(QStringLiteral("xclip"),
                                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                     QStringLiteral("TARGETS"), QStringLiteral("-o")},
                                    10000, environment);
    EXPECT_TRUE(targets.output.contains("image/png")) << targets.output.toStdString();

    const auto pasted = RunProgram(QStringLiteral("xclip"),
                                   {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                    QStringLiteral("image/png"), QStringLiteral("-o")},
                                   10000, environment);
    EXPECT_TRUE(pasted.finished);
    EXPECT_EQ(pasted.exitCode, 0) << pasted.errors.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pasted.png"));
    {
        // The inner block closes the file, and so flushes it, before the decoder opens it by name.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(pasted.output);
    }
    return DecodeWithImageMagick(file);
}

void ExpectSamePixels(const QImage& picture, const QImage& page)
{
    const QImage expected = page.convertToFormat(QImage::Format_RGB32);
    // Ends the comparison for a null picture from a failed paste, and keeps pixel() below within
    // bounds.
    ASSERT_EQ(picture.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            EXPECT_EQ(picture.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

TEST(OutputClipboard, PictureStaysPasteableAfterTheCopyingProcessHasEnded)
{
    ExpectSamePixels(CopyInChildAndPaste(QStringLiteral("OutputClipboardCopier.DISABLED_Child")), ClipboardPage());
}

TEST(OutputClipboard, TrueColourPageIsPastedWithEveryLevel)
{
    ExpectSamePixels(CopyInChildAndPaste(QStringLiteral("OutputClipboardCopier.DISABLED_TrueColourChild")),
                     TrueColourPage());
}

TEST(OutputClipboard, WithoutAReachableDisplayTheClipboardCannotBeOpened)
{
    for (const QString& display : {QString(), QStringLiteral(":65001")}) {
        SCOPED_TRACE(display.toStdString());
        QProcessEnvironment environment = WithDisplay(display);
        // The empty entry stands for no DISPLAY at all: WithDisplay has set it to an empty string,
        // so it is removed again here.
        if (display.isEmpty())
            environment.remove(QStringLiteral("DISPLAY"));
        const auto copier = RunTestInChild(QStringLiteral("OutputClipboardCopier.DISABLED_Child"), environment);
        ASSERT_TRUE(copier.finished);
        EXPECT_TRUE(copier.output.contains("failed: Cannot open clipboard\n")) << copier.output.toStdString();
    }
}

// The long-lived program's copy, on a real display. A picture as large as a
// long page is copied: a copy that converted or encoded it, or waited for
// another process, would keep the event loop away. Best of three, so that a
// machine busy elsewhere for a moment is not taken for a wait. Then the
// small picture is copied and pasted by another program, which this one
// serves from its event loop.
TEST(OutputClipboardServer, DISABLED_Child)
{
    const QImage tall = MakePage(1920, 10000, [](int x, int y) { return qRgb(x % 256, y % 256, 90); });
    qint64 best = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EventLoopGap gap;
        gap.Start();
        CopyPageBitmapToClipboard(tall, ClipboardKeeper::ThisProgram);
        // The gap is still being measured while the loop runs on, so work that the copy puts off
        // into the loop counts too.
        RunEventLoopFor(200);
        best = std::min(best, gap.Stop());
    }
    std::printf("worst gap %lld ms\n", static_cast<long long>(best));

    CopyPageBitmapToClipboard(ClipboardPage(), ClipboardKeeper::ThisProgram);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pasted.png"));
    QProcess paste;
    paste.setStandardOutputFile(file);
    paste.start(QStringLiteral("/usr/bin/xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("image/png"), QStringLiteral("-o")});
    // The paste is awaited with the event loop running; a blocking wait would leave xclip without
    // an answer, since this process owns the clipboard.
    if (!WaitUntil([&] { return paste.state() == QProcess::NotRunning; }, 30000) || paste.exitCode() != 0) {
        std::printf("paste failed\n");
        return;
    }
    const QImage picture = DecodeWithImageMagick(file);
    const QImage expected = ClipboardPage().convertToFormat(QImage::Format_RGB32);
    // QImage's comparison also looks at the format, so both sides are brought to RGB32; a null
    // picture comes out as wrong.
    std::printf(picture.convertToFormat(QImage::Format_RGB32) == expected ? "pasted ok\n" : "pasted wrong\n");
}

TEST(OutputClipboard, LongLivedProgramServesThePictureWithoutWaiting)
{
    XvfbServer server;
    ASSERT_TRUE(server.IsRunning());
    QProcessEnvironment environment = WithDisplay(server.Display());
    // Names the X11 platform plugin outright, so that a different setting inherited from the
    // caller cannot keep the child off the test's server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const auto child = RunTestInChild(QStringLiteral("OutputClipboardServer.DISABLED_Child"), environment);
    ASSERT_TRUE(child.finished);
    const QRegularExpressionMatch gap =
        QRegularExpression(QStringLiteral("worst gap (\\d+) ms")).match(QString::fromUtf8(child.output));
    // A child that stopped before the measurement prints no such line, and its output is shown
    // instead of a number.
    ASSERT_TRUE(gap.hasMatch()) << child.output.toStdString() << child.errors.toStdString();
    EXPECT_LT(gap.captured(1).toInt(), 100) << "the event loop stopped while the picture was copied";
    EXPECT_TRUE(child.output.contains("pasted ok\n")) << child.output.toStdString();
}

}  // namespace
