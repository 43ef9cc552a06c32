/*
 * Drives PageRenderer without a web engine: each test starts a capture, plays the browser's part
 * by hand and compares the logs of the control and the front end with the expected text. A normal
 * capture sizes the control to the screen and navigates; the page's own completion makes the
 * renderer read the document, choose an area and ask for a draw; ending that draw leads to the
 * picture being handed to the front end. The fixture's control, front end and bitmap are shared by
 * successive captures within a test, so logs are cleared or the renderer rebuilt between them. A
 * document must be given after the start, because navigating clears it.
 */
#include "render/page_renderer.h"

#include "base/capture_error.h"
#include "base/screen_metrics.h"
#include "core/render/render_job.h"
#include "core/render/scripted_browser_control.h"
#include "support/recording_front_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The renderer's own steps, on a control the test plays: what it asks of the
// control, what it hands to its front end, and the picture it makes. The
// pictures the real engine draws are tried in page_renderer_engine_test.cpp.

namespace {

// Nothing is fetched from here: the scripted control only notes the address and repeats it in its
// events.
const QString kAddress = QStringLiteral("http://127.0.0.1:1/page.html");

// Option 0 takes the size from the page, 1 from the screen and 2 from width and height, so the
// zero defaults ask for a full page.
TCaptureJob Job(int option = 0, int width = 0, int height = 0)
{
    return RenderJob(kAddress, option, width, height);
}

// Writes a size the way the scripted control logs it, so that expected calls can be joined from
// it.
QString Size(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The rules of the two programs: the command line's size check needs more
// than 50 pixels; the desktop's hands over only a complete document.
const TRenderRules kCommandLine{51, false};
const TRenderRules kDesktop{1, true};

// An unfinished page fails with the same kind and opening words; only the last sentence tells the
// two apart.
QString NoDocument()
{
    return "NoDocument: Unable to capture \"" + kAddress + "\"! The page has no document to draw.";
}

class PageRendererTest : public ::testing::Test {
protected:
    // The front end gets a plain pointer to the renderer, so it has to be set again whenever
    // either of the two is replaced.
    void Make(const TRenderRules& rules)
    {
        renderer = std::make_unique<PageRenderer>(browser, pageBitmap, front, rules);
        front.renderer = renderer.get();
    }

    // The desktop's captures start from a page bitmap of one pixel, as its
    // window makes it.
    void Start(const TRenderRules& rules, const TCaptureJob& job)
    {
        // An existing renderer is kept together with its rules: passing other rules here changes
        // nothing in it. A test that switches rules resets the renderer first.
        if (!renderer)
            Make(rules);
        // Under the command line's rules the bitmap stays as the last capture left it, so a test
        // that needs it null must clear it itself.
        if (rules.CompleteDocumentOnly)
            pageBitmap = QImage(1, 1, kPageBitmapFormat);
        renderer->Start(job);
    }

    ScriptedBrowserControl browser;
    RecordingFrontEnd front;
    PageBitmap pageBitmap;
    // Declared last and therefore destroyed first, before the control, front end and bitmap it was
    // built on.
    std::unique_ptr<PageRenderer> renderer;
};

TEST_F(PageRendererTest, SizeModesGiveTheControlAndPictureSizes)
{
    const QSize screen = PrimaryScreenSize();
    struct Case {
        TRenderRules rules;
        int option, width, height;
        QSize expected;
    };
    // The page: body 800 x 3000, root element 1000 x 2500.
    const std::vector<Case> cases{
        {kCommandLine, 0, 0, 0, {1000, 3000}},
        {kCommandLine, 2, 1024, 768, {1024, 768}},
        {kCommandLine, 2, 333, 4100, {333, 4100}},
        {kDesktop, 0, 0, 0, {1000, 3000}},
        {kDesktop, 1, 0, 0, screen},
        {kDesktop, 2, 640, 480, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("option %1, %2 x %3").arg(c.option).arg(c.width).arg(c.height).toStdString());
        // Without a renderer, Start builds one with this case's rules. The fresh front end below
        // loses its renderer pointer, which the same step sets again.
        renderer.reset();
        front = RecordingFrontEnd();
        browser.calls.clear();
        Start(c.rules, Job(c.option, c.width, c.height));
        // Loaded and measured at the screen's size, as a maximised window.
        EXPECT_EQ(QSize(browser.Width(), browser.Height()), screen);
        // The expected 1000 x 3000 takes its width from the root element and its height from the
        // body, so reading only one of the two would fail.
        browser.document = TBrowserDocument::Measured(TBrowserElement{800, 3000}, TBrowserElement{1000, 2500},
                                                      QStringLiteral("complete"));
        emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
        ASSERT_TRUE(browser.Drawing());
        // The last two calls are compared because the log opens with the start's own SetSize and
        // Navigate2. The control must have the final size before it is drawn.
        EXPECT_EQ(browser.calls.mid(browser.calls.size() - 2).join("; "),
                  "SetSize " + Size(c.expected) + "; Draw " + Size(c.expected));
        // The renderer goes on from the event loop after a draw; FinishDraw delivers those posted
        // calls itself, so the front end's log is up to date when it returns.
        browser.FinishDraw(Qt::blue);
        EXPECT_EQ(front.calls.join("; "), "PictureReady");
        ASSERT_EQ(pageBitmap.size(), c.expected);
        EXPECT_EQ(pageBitmap.format(), kPageBitmapFormat);
        // The bottom right pixel shows that the picture is filled to its full size.
        EXPECT_EQ(pageBitmap.pixelColor(c.expected.width() - 1, c.expected.height() - 1), QColor(Qt::blue));
        EXPECT_EQ(front.handedOver.size(), c.expected);
    }
}

TEST_F(PageRendererTest, CommandLineSizeCheckNeedsMoreThan50Pixels)
{
    struct Case {
        int width, height;
        QString expected;
    };
    const QString failed = QStringLiteral("SizeCheck: Unable to determine Page width and height!");
    const std::vector<Case> cases{
        {50, 200, failed}, {200, 50, failed}, {50, 50, failed}, {0, 0, failed}, {51, 51, "PictureReady"},
    };
    // One renderer serves all the cases, so a failed size check must also leave it able to start
    // the next capture.
    Make(kCommandLine);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
        // Start does not reset the bitmap under these rules, and the null check below needs it
        // empty.
        pageBitmap = QImage();
        front.calls.clear();
        Start(kCommandLine, Job(2, c.width, c.height));
        // The page's own 10 x 10 would fail the check; 51 x 51 passes because only the custom size
        // counts in option 2.
        browser.CompletePage(10, 10);
        // A failed check asks for no draw, and FinishDraw needs a pending one: it paints on the
        // target and runs the completion it was given.
        if (browser.Drawing())
            browser.FinishDraw(Qt::green);
        EXPECT_EQ(front.calls.join("; "), c.expected);
        if (c.expected == u"PictureReady") {
            EXPECT_EQ(pageBitmap.size(), QSize(c.width, c.height));
            EXPECT_EQ(pageBitmap.pixelColor(50, 50), QColor(Qt::green));
        } else {
            EXPECT_TRUE(pageBitmap.isNull()) << "a failed size check leaves the page bitmap alone";
        }
    }
}

// A size below one pixel cannot be drawn: the size check fails, with the
// page bitmap as it was.
TEST_F(PageRendererTest, DesktopPageWithoutSizeFailsTheSizeCheck)
{
    struct Case {
        int option, width, height;
        QSize page;
    };
    // The desktop's least size is 1, so 0 and -1 both fail. The two custom cases have a page of
    // 800 x 600, which must not stand in for the bad value.
    const std::vector<Case> cases{{0, 0, 0, {0, 0}}, {2, 0, 480, {800, 600}}, {2, 640, -1, {800, 600}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        front.calls.clear();
        browser.calls.clear();
        Start(kDesktop, Job(c.option, c.width, c.height));
        browser.CompletePage(c.page.width(), c.page.height());
        EXPECT_FALSE(browser.Drawing());
        EXPECT_EQ(front.calls.join("; "), "SizeCheck: Unable to determine Page width and height!");
        // One pixel is what Start set before the capture, so the failure has not touched the
        // bitmap.
        EXPECT_EQ(pageBitmap.size(), QSize(1, 1));
    }
}

TEST_F(PageRendererTest, OnlyThePageItselfIsCaptured)
{
    Start(kCommandLine, Job(2, 300, 200));
    // No document is set yet, so a renderer that took a frame's completion for the page's would
    // report NoDocument here instead of staying silent.
    browser.CompleteFrame();
    browser.CompleteFrame();
    EXPECT_FALSE(browser.Drawing());
    EXPECT_TRUE(front.calls.isEmpty());
    browser.CompletePage(300, 200);
    ASSERT_TRUE(browser.Drawing());
    browser.FinishDraw();
    EXPECT_EQ(front.calls.join("; "), "PictureReady");
}

TEST_F(PageRendererTest, DocumentWithoutItsPartsHasNoDocumentToDraw)
{
    // In turn: no document at all, no body, and no root element. The ready state is complete in
    // the last two, so the missing part is the only reason to fail.
    const std::vector<std::optional<TBrowserDocument>> documents{
        std::nullopt,
        TBrowserDocument::Measured(std::nullopt, TBrowserElement{800, 600}, QStringLiteral("complete")),
        TBrowserDocument::Measured(TBrowserElement{800, 600}, std::nullopt, QStringLiteral("complete")),
    };
    Make(kDesktop);
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(i);
        front.calls.clear();
        Start(kDesktop, Job());
        browser.document = documents[i];
        emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
        EXPECT_FALSE(browser.Drawing());
        EXPECT_EQ(front.calls.join("; "), NoDocument());
        EXPECT_EQ(pageBitmap.size(), QSize(1, 1));
    }
}

TEST_F(PageRendererTest, FailedReadOrDrawIsACaptureFailureWithoutAPicture)
{
    Start(kCommandLine, Job());
    // The document exists but carries an error; its text must arrive unchanged, as a capture
    // failure and not as NoDocument.
    browser.document = TBrowserDocument::Failed(QStringLiteral("The web engine did not answer Runtime.evaluate"));
    emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
    EXPECT_FALSE(browser.Drawing());
    EXPECT_EQ(front.calls.join("; "), "Capture: The web engine did not answer Runtime.evaluate");

    front.calls.clear();
    Start(kCommandLine, Job(2, 300, 200));
    browser.CompletePage(300, 200);
    // With an error the scripted draw paints nothing. The bitmap has been null since the test
    // began, so it shows that neither failure left a picture behind.
    browser.FinishDraw(Qt::blue, QStringLiteral("The web engine ended while waiting for Page.captureScreenshot"));
    EXPECT_EQ(front.calls.join("; "), "Capture: The web engine ended while waiting for Page.captureScreenshot");
    EXPECT_TRUE(pageBitmap.isNull());
}

// The desktop hands over only a document whose readyState is "complete" in
// any letter case; otherwise it keeps the picture and waits for the next
// top-level completion, which runs the whole handler again.
TEST_F(PageRendererTest, DesktopHandsOverOnlyACompleteDocument)
{
    const QString notComplete = "NoDocument: Unable to capture \"" + kAddress + "\"! The page has not completed.";
    Start(kDesktop, Job(2, 300, 200));
    browser.CompletePage(300, 200, QStringLiteral("interactive"));
    browser.FinishDraw(Qt::red);
    EXPECT_EQ(front.calls.join("; "), notComplete);
    // The red picture stays in the bitmap although it was not handed over.
    EXPECT_EQ(pageBitmap.size(), QSize(300, 200));
    EXPECT_EQ(pageBitmap.pixelColor(0, 0), QColor(Qt::red));

    // There is no new start: the same capture measures and draws again on this second completion.
    // The capital letter tries the comparison without regard to case.
    browser.CompletePage(300, 200, QStringLiteral("Complete"));
    browser.FinishDraw(Qt::blue);
    EXPECT_EQ(front.calls.join("; "), notComplete + "; PictureReady");
    EXPECT_EQ(front.handedOver.pixelColor(0, 0), QColor(Qt::blue));

    // The command line hands over whatever the document says.
    renderer.reset();
    front.calls.clear();
    // The renderer was reset above, so this start builds one with the command line's rules.
    Start(kCommandLine, Job(2, 300, 200));
    browser.CompletePage(300, 200, QStringLiteral("interactive"));
    browser.FinishDraw(Qt::red);
    EXPECT_EQ(front.calls.join("; "), "PictureReady");
    EXPECT_EQ(front.handedOver.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(PageRendererTest, CompletionAfterCancelFillsTheBitmapButTheOutputStageSeesTheFlag)
{
    Start(kDesktop, Job(2, 300, 200));
    EXPECT_FALSE(renderer->CancelRequested());
    renderer->Cancel();
    EXPECT_EQ(browser.calls.last(), "Stop");
    EXPECT_TRUE(renderer->CancelRequested());
    // Cancel asks the control to stop but does not cut the capture off: a completion that still
    // arrives is drawn and handed over, with the flag left for the receiver to see.
    browser.CompletePage(300, 200);
    browser.FinishDraw(Qt::blue);
    EXPECT_EQ(front.calls.join("; "), "PictureReady");
    EXPECT_TRUE(front.outputCancelled);
    EXPECT_EQ(pageBitmap.pixelColor(299, 199), QColor(Qt::blue));
}

TEST_F(PageRendererTest, SecondCaptureStartsAtTheScreenSize)
{
    // This full page leaves the control at 1000 x 2000, a size the next page must not be laid out
    // at.
    Start(kDesktop, Job());
    browser.CompletePage(1000, 2000);
    browser.FinishDraw();
    ASSERT_EQ(pageBitmap.size(), QSize(1000, 2000));
    renderer->Cancel();

    browser.calls.clear();
    // Starting again clears the cancel flag and restores the screen's size before navigating, so
    // the new page is measured at that size.
    renderer->Start(Job());
    EXPECT_FALSE(renderer->CancelRequested());
    EXPECT_EQ(browser.calls.join("; "), "SetSize " + Size(PrimaryScreenSize()) + "; Navigate2 " + kAddress);
}

// A draw the control still ends after the user cancelled and started again
// belongs to the first capture: it is dropped, and only the second capture's
// picture is handed over.
TEST_F(PageRendererTest, DrawOfAnEarlierCaptureIsDropped)
{
    Start(kDesktop, Job(2, 300, 200));
    browser.CompletePage(300, 200);
    // Taking the completion out leaves the control with no pending draw, while the test can still
    // end the first one later.
    const TBrowserControl::DrawCompletion late = browser.TakeDraw();
    renderer->Cancel();
    Start(kDesktop, Job(2, 400, 100));
    late(Result<void>());
    EXPECT_TRUE(front.calls.isEmpty());
    EXPECT_EQ(pageBitmap.size(), QSize(1, 1));

    browser.CompletePage(400, 100);
    browser.FinishDraw(Qt::green);
    // The late end ran without its posted calls being delivered; FinishDraw has delivered them by
    // now. A single PictureReady therefore also rules out a hand-over that was only waiting in the
    // event loop.
    EXPECT_EQ(front.calls.join("; "), "PictureReady");
    EXPECT_EQ(front.handedOver.size(), QSize(400, 100));
    EXPECT_EQ(front.handedOver.pixelColor(0, 0), QColor(Qt::green));
    // The first capture's cancel must not carry over to the second.
    EXPECT_FALSE(front.outputCancelled);
}

TEST_F(PageRendererTest, NavigationThatCannotStartFailsWithTheControlsText)
{
    // Navigate2 throws this text as a CaptureError; the renderer has to turn it into a failure of
    // the start and let no exception out.
    browser.navigateFailure = QStringLiteral("No web engine is installed");
    Start(kCommandLine, Job());
    EXPECT_EQ(front.calls.join("; "), "Start: No web engine is installed");
}

TEST_F(PageRendererTest, NavigationErrorsReachTheFrontEnd)
{
    Start(kCommandLine, Job());
    // Unlike completions, errors count for frames as well as for the page, and the first does not
    // keep the second from being reported. The codes pass through unchanged, negative ones
    // included.
    browser.FailNavigation(ScriptedBrowserControl::kFrame, 404);
    browser.FailNavigation(ScriptedBrowserControl::kPage, -102);
    EXPECT_EQ(front.calls.join("; "), QStringLiteral("Navigation: %1 404; Navigation: %1 -102").arg(kAddress));
}

// The engine's own failure is no navigation error of the page: a failure of
// its own kind, with the control's text.
TEST_F(PageRendererTest, EngineFailureIsNoNavigationError)
{
    Start(kCommandLine, Job());
    const QString text = QStringLiteral("The web engine ended unexpectedly while loading \"%1\".").arg(kAddress);
    emit browser.EngineFailed(text);
    EXPECT_EQ(front.calls.join("; "), "EngineLost: " + text);
    EXPECT_FALSE(browser.Drawing());
}

TEST_F(PageRendererTest, PageTooLargeForMemoryIsAClearError)
{
    Start(kCommandLine, Job());
    // Both sides pass the least size of 51, so it is the 60,000,000,000 pixels that make this
    // fail, before any draw is asked for.
    browser.CompletePage(3000, 20000000);
    EXPECT_FALSE(browser.Drawing());
    ASSERT_EQ(front.calls.size(), 1);
    EXPECT_TRUE(front.calls.first().startsWith("Capture: The page is too large to capture: 3000 x 20000000"))
        << front.calls.first().toStdString();
}

// An element is drawn where it lies, at its size, and the control keeps the
// size the page was laid out at; the scale multiplies the picture, never
// the control.
TEST_F(PageRendererTest, ElementAndScaleGiveTheAreaAndThePicturesDeviceSize)
{
    const QSize screen = PrimaryScreenSize();
    struct Case {
        const char* name;
        int option, width, height;
        std::optional<QRectF> element;
        int padding;
        double scale;
        // The position is left out of the log when it is 0,0. Padding of 20 grows 300 x 1200 at
        // 100,1500 on every side: 100 - 20 = 80, 1500 - 20 = 1480, 300 + 40 = 340, 1200 + 40 =
        // 1240.
        QString draw;  // the control's calls from the completion on
        // The drawn area times the scale. The element from 0.5 to 50.5 touches 51 whole pixels; at
        // 1.5 that is 76.5, which becomes 77, and 60 becomes 90.
        QSize picture;
    };
    // The page: body 800 x 3000, root element 1000 x 2500.
    const Case cases[] = {
        {"element", 0, 0, 0, QRectF(100, 1500, 300, 1200), 0, 1.0, "Draw 300x1200 at 100,1500", {300, 1200}},
        {"element padded, custom size ignored",
         2,
         640,
         480,
         QRectF(100, 1500, 300, 1200),
         20,
         1.0,
         "Draw 340x1240 at 80,1480",
         {340, 1240}},
        {"element at 1.5", 0, 0, 0, QRectF(0.5, 0, 50, 60), 0, 1.5, "Draw 51x60", {77, 90}},
        {"full page at 2", 0, 0, 0, std::nullopt, 0, 2.0, "SetSize 1000x3000; Draw 1000x3000", {2000, 6000}},
        {"custom size at 2", 2, 300, 120, std::nullopt, 0, 2.0, "SetSize 300x120; Draw 300x120", {600, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.reset();
        front = RecordingFrontEnd();
        TCaptureJob job = Job(c.option, c.width, c.height);
        job.DeviceScale = c.scale;
        // The selector only marks the job as one for an element; the scripted control looks
        // nothing up, and the rectangle comes with the document below.
        job.Element = c.element ? QStringLiteral("#chart") : QString();
        job.ElementPadding = c.padding;
        Start(kCommandLine, job);
        // Drops the start's SetSize and Navigate2, so that a SetSize in the log can only come from
        // the completion.
        browser.calls.clear();
        browser.document = TBrowserDocument::Measured(TBrowserElement{800, 3000}, TBrowserElement{1000, 2500},
                                                      QStringLiteral("complete"), c.element);
        emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
        ASSERT_TRUE(browser.Drawing());
        EXPECT_EQ(browser.calls.join("; "), c.draw);
        if (c.element) {
            EXPECT_EQ(QSize(browser.Width(), browser.Height()), screen);
        }
        browser.FinishDraw(Qt::blue);
        EXPECT_EQ(front.calls.join("; "), "PictureReady");
        EXPECT_EQ(pageBitmap.size(), c.picture);
        EXPECT_EQ(pageBitmap.pixelColor(c.picture.width() - 1, c.picture.height() - 1), QColor(Qt::blue));
    }
}

// A request the engine refused is a failure of its own kind.
TEST_F(PageRendererTest, RefusedRequestIsARequestFailure)
{
    Start(kCommandLine, Job());
    emit browser.RequestRefused(QStringLiteral("\"#a[\" is not a valid CSS selector!"));
    EXPECT_EQ(front.calls.join("; "), "Request: \"#a[\" is not a valid CSS selector!");
}

}  // namespace
