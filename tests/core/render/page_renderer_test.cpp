#include "render/page_renderer.h"

#include "base/capture_error.h"
#include "base/screen_metrics.h"
#include "core/render/render_job.h"
#include "core/render/scripted_browser_control.h"
#include "support/recording_front_end.h"

#include <gtest/gtest.h>

#include <memory>

// The renderer's own steps, on a control the test plays: what it asks of the
// control, what it hands to its front end, and the picture it makes. The
// pictures the real engine draws are tried in page_renderer_engine_test.cpp.

namespace {

const QString kAddress = QStringLiteral("http://127.0.0.1:1/page.html");

TCaptureJob Job(int option = 0, int width = 0, int height = 0)
{
    return RenderJob(kAddress, option, width, height);
}

QString Size(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

class PageRendererTest : public ::testing::Test {
protected:
    void Make(TRendererKind kind)
    {
        renderer = std::make_unique<PageRenderer>(kind, browser, pageBitmap, front);
        front.renderer = renderer.get();
    }

    void Start(TRendererKind kind, const TCaptureJob& job)
    {
        if (!renderer)
            Make(kind);
        if (kind == TRendererKind::Desktop) {
            renderer->StartCapture(job);
        } else {
            renderer->PrepareRun();
            renderer->StartRun(job);
        }
    }

    ScriptedBrowserControl browser;
    RecordingFrontEnd front;
    PageBitmap pageBitmap;
    std::unique_ptr<PageRenderer> renderer;
};

TEST_F(PageRendererTest, SizeModesGiveTheControlAndPictureSizes)
{
    const QSize screen = PrimaryScreenSize();
    struct Case {
        TRendererKind kind;
        int option, width, height;
        QSize expected;
        QString frontEnd;
    };
    const QString commandLine = QStringLiteral("StopTimeLimit; RunOutputStage");
    const QString desktop = QStringLiteral("DisablePanel; ClearStatusAndCursor; RunOutputStage");
    // The page: body 800 x 3000, root element 1000 x 2500.
    const std::vector<Case> cases{
        {TRendererKind::CommandLine, 0, 0, 0, {1000, 3000}, commandLine},
        {TRendererKind::CommandLine, 2, 1024, 768, {1024, 768}, commandLine},
        {TRendererKind::CommandLine, 2, 333, 4100, {333, 4100}, commandLine},
        {TRendererKind::Desktop, 0, 0, 0, {1000, 3000}, desktop},
        {TRendererKind::Desktop, 1, 0, 0, screen, desktop},
        {TRendererKind::Desktop, 2, 640, 480, {640, 480}, desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("option %1, %2 x %3").arg(c.option).arg(c.width).arg(c.height).toStdString());
        renderer.reset();
        front = RecordingFrontEnd();
        browser.calls.clear();
        Start(c.kind, Job(c.option, c.width, c.height));
        // Loaded and measured at the screen's size, as a maximised window.
        EXPECT_EQ(QSize(browser.Width(), browser.Height()), screen);
        browser.document = TBrowserDocument::Measured(TBrowserElement{800, 3000}, TBrowserElement{1000, 2500},
                                                      QStringLiteral("complete"));
        emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
        ASSERT_TRUE(browser.Drawing());
        EXPECT_EQ(browser.calls.mid(browser.calls.size() - 2).join("; "),
                  "SetSize " + Size(c.expected) + "; Draw " + Size(c.expected));
        browser.FinishDraw(Qt::blue);
        EXPECT_EQ(front.calls.join("; "), c.frontEnd);
        ASSERT_EQ(pageBitmap.size(), c.expected);
        EXPECT_EQ(pageBitmap.format(), kPageBitmapFormat);
        EXPECT_EQ(pageBitmap.pixelColor(c.expected.width() - 1, c.expected.height() - 1), QColor(Qt::blue));
        EXPECT_EQ(front.handedOver.size(), c.expected);
    }
}

TEST_F(PageRendererTest, CommandLineSizeCheckNeedsMoreThan50Pixels)
{
    struct Case {
        int width, height;
        bool suppress;
        QString expected;
    };
    const QString box = "ShowErrorMessage: " + PageRenderer::SizeCheckMessage();
    const std::vector<Case> cases{
        {50, 200, false, "StopTimeLimit; " + box + "; EndRun"},
        {200, 50, false, "StopTimeLimit; " + box + "; EndRun"},
        {50, 50, true, "StopTimeLimit; ShowMessageImage: Unable to determine Page width and height!; EndRun"},
        {0, 0, false, "StopTimeLimit; " + box + "; EndRun"},
        {51, 51, false, "StopTimeLimit; RunOutputStage"},
    };
    Make(TRendererKind::CommandLine);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
        pageBitmap = QImage();
        front.calls.clear();
        TCaptureJob job = Job(2, c.width, c.height);
        job.SuppressErrors = c.suppress;
        Start(TRendererKind::CommandLine, job);
        browser.CompletePage(10, 10);
        if (browser.Drawing())
            browser.FinishDraw(Qt::green);
        EXPECT_EQ(front.calls.join("; "), c.expected);
        if (c.expected.endsWith("RunOutputStage")) {
            EXPECT_EQ(pageBitmap.size(), QSize(c.width, c.height));
            EXPECT_EQ(pageBitmap.pixelColor(50, 50), QColor(Qt::green));
        } else {
            EXPECT_TRUE(pageBitmap.isNull()) << "a failed size check leaves the page bitmap alone";
        }
    }
}

// A size below one pixel cannot be drawn: the desktop says so and is idle
// again, with the page bitmap as it was.
TEST_F(PageRendererTest, DesktopPageWithoutSizeFailsTheSizeCheck)
{
    struct Case {
        int option, width, height;
        QSize page;
    };
    const std::vector<Case> cases{{0, 0, 0, {0, 0}}, {2, 0, 480, {800, 600}}, {2, 640, -1, {800, 600}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        front.calls.clear();
        browser.calls.clear();
        Start(TRendererKind::Desktop, Job(c.option, c.width, c.height));
        browser.CompletePage(c.page.width(), c.page.height());
        EXPECT_FALSE(browser.Drawing());
        EXPECT_EQ(front.calls.join("; "),
                  "DisablePanel; ShowErrorMessage: " + PageRenderer::SizeCheckMessage() + "; ReturnToIdle");
        EXPECT_EQ(pageBitmap.size(), QSize(1, 1));
    }
}

TEST_F(PageRendererTest, OnlyThePageItselfIsCaptured)
{
    Start(TRendererKind::CommandLine, Job(2, 300, 200));
    browser.CompleteFrame();
    browser.CompleteFrame();
    EXPECT_FALSE(browser.Drawing());
    EXPECT_TRUE(front.calls.isEmpty());
    browser.CompletePage(300, 200);
    ASSERT_TRUE(browser.Drawing());
    browser.FinishDraw();
    EXPECT_EQ(front.calls.join("; "), "StopTimeLimit; RunOutputStage");
}

TEST_F(PageRendererTest, DocumentWithoutItsPartsEndsQuietly)
{
    const std::vector<std::optional<TBrowserDocument>> documents{
        std::nullopt,
        TBrowserDocument::Measured(std::nullopt, TBrowserElement{800, 600}, QStringLiteral("complete")),
        TBrowserDocument::Measured(TBrowserElement{800, 600}, std::nullopt, QStringLiteral("complete")),
    };
    Make(TRendererKind::Desktop);
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(i);
        front.calls.clear();
        Start(TRendererKind::Desktop, Job());
        browser.document = documents[i];
        emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
        EXPECT_FALSE(browser.Drawing());
        EXPECT_EQ(front.calls.join("; "), "DisablePanel; CompletionEndedQuietly");
        EXPECT_EQ(pageBitmap.size(), QSize(1, 1));
    }
}

TEST_F(PageRendererTest, FailedReadOrDrawIsAHandlerErrorWithoutAPicture)
{
    Start(TRendererKind::CommandLine, Job());
    browser.document = TBrowserDocument::Failed(QStringLiteral("The web engine did not answer Runtime.evaluate"));
    emit browser.DocumentComplete(ScriptedBrowserControl::kPage, kAddress);
    EXPECT_FALSE(browser.Drawing());
    EXPECT_EQ(front.calls.join("; "), "HandlerFailed: The web engine did not answer Runtime.evaluate");

    front.calls.clear();
    Start(TRendererKind::CommandLine, Job(2, 300, 200));
    browser.CompletePage(300, 200);
    browser.FinishDraw(Qt::blue, QStringLiteral("The web engine ended while waiting for Page.captureScreenshot"));
    EXPECT_EQ(front.calls.join("; "), "HandlerFailed: The web engine ended while waiting for Page.captureScreenshot");
    EXPECT_TRUE(pageBitmap.isNull());
}

// The desktop hands over only a document whose readyState is "complete" in
// any letter case; otherwise it keeps the picture and waits for the next
// top-level completion, which runs the whole handler again.
TEST_F(PageRendererTest, DesktopHandsOverOnlyACompleteDocument)
{
    Start(TRendererKind::Desktop, Job(2, 300, 200));
    browser.CompletePage(300, 200, QStringLiteral("interactive"));
    browser.FinishDraw(Qt::red);
    EXPECT_EQ(front.calls.join("; "), "DisablePanel; CompletionEndedQuietly");
    EXPECT_EQ(pageBitmap.size(), QSize(300, 200));
    EXPECT_EQ(pageBitmap.pixelColor(0, 0), QColor(Qt::red));

    browser.CompletePage(300, 200, QStringLiteral("Complete"));
    browser.FinishDraw(Qt::blue);
    EXPECT_EQ(front.calls.join("; "), "DisablePanel; CompletionEndedQuietly; ClearStatusAndCursor; RunOutputStage");
    EXPECT_EQ(front.handedOver.pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(PageRendererTest, CompletionAfterCancelFillsTheBitmapButTheOutputStageSeesTheFlag)
{
    Start(TRendererKind::Desktop, Job(2, 300, 200));
    EXPECT_FALSE(renderer->CancelRequested());
    renderer->Cancel();
    EXPECT_EQ(browser.calls.last(), "Stop");
    EXPECT_TRUE(renderer->CancelRequested());
    browser.CompletePage(300, 200);
    browser.FinishDraw(Qt::blue);
    EXPECT_EQ(front.calls.join("; "), "DisablePanel; ClearStatusAndCursor; RunOutputStage");
    EXPECT_TRUE(front.outputCancelled);
    EXPECT_EQ(pageBitmap.pixelColor(299, 199), QColor(Qt::blue));
}

TEST_F(PageRendererTest, DesktopSecondCaptureStartsFromOnePixelAtTheScreenSize)
{
    Start(TRendererKind::Desktop, Job());
    browser.CompletePage(1000, 2000);
    browser.FinishDraw();
    ASSERT_EQ(pageBitmap.size(), QSize(1000, 2000));
    renderer->Cancel();

    browser.calls.clear();
    renderer->StartCapture(Job());
    EXPECT_EQ(pageBitmap.size(), QSize(1, 1));
    EXPECT_FALSE(renderer->CancelRequested());
    EXPECT_EQ(browser.calls.join("; "), "SetSize " + Size(PrimaryScreenSize()) + "; Navigate2 " + kAddress);
    EXPECT_TRUE(browser.Silent());
}

// A draw the control still ends after the user cancelled and started again
// belongs to the first capture: it is dropped, and only the second capture's
// picture is handed over.
TEST_F(PageRendererTest, DrawOfAnEarlierCaptureIsDropped)
{
    Start(TRendererKind::Desktop, Job(2, 300, 200));
    browser.CompletePage(300, 200);
    const TBrowserControl::DrawCompletion late = browser.TakeDraw();
    renderer->Cancel();
    renderer->StartCapture(Job(2, 400, 100));
    late(QString());
    EXPECT_EQ(front.calls.join("; "), "DisablePanel; DisablePanel");
    EXPECT_EQ(pageBitmap.size(), QSize(1, 1));

    browser.CompletePage(400, 100);
    browser.FinishDraw(Qt::green);
    EXPECT_EQ(front.calls.join("; "), "DisablePanel; DisablePanel; ClearStatusAndCursor; RunOutputStage");
    EXPECT_EQ(front.handedOver.size(), QSize(400, 100));
    EXPECT_EQ(front.handedOver.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(front.outputCancelled);
}

TEST_F(PageRendererTest, NavigationThatCannotStartRaisesTheControlsText)
{
    browser.navigateFailure = QStringLiteral("No web engine is installed");
    for (const TRendererKind kind : {TRendererKind::Desktop, TRendererKind::CommandLine}) {
        renderer.reset();
        try {
            Start(kind, Job());
            ADD_FAILURE() << "started";
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.text(), "No web engine is installed");
        }
    }
}

TEST_F(PageRendererTest, NavigationErrorsReachTheFrontEnd)
{
    Start(TRendererKind::CommandLine, Job());
    browser.FailNavigation(ScriptedBrowserControl::kFrame, 404);
    browser.FailNavigation(ScriptedBrowserControl::kPage, -102);
    EXPECT_EQ(front.calls.join("; "),
              QStringLiteral("ReportNavigateError: %1 404; ReportNavigateError: %1 -102").arg(kAddress));
}

// The engine's own failure is no navigation error of the page: it reaches
// the front end as a failed step, with the control's text.
TEST_F(PageRendererTest, EngineFailureIsAHandlerErrorWithTheControlsText)
{
    Start(TRendererKind::CommandLine, Job());
    const QString text = QStringLiteral("The web engine ended unexpectedly while loading \"%1\".").arg(kAddress);
    emit browser.EngineFailed(text);
    EXPECT_EQ(front.calls.join("; "), "HandlerFailed: " + text);
    EXPECT_FALSE(browser.Drawing());
}

TEST_F(PageRendererTest, PageTooLargeForMemoryIsAClearError)
{
    Start(TRendererKind::CommandLine, Job());
    browser.CompletePage(3000, 20000000);
    EXPECT_FALSE(browser.Drawing());
    ASSERT_EQ(front.calls.size(), 1);
    EXPECT_TRUE(front.calls.first().startsWith("HandlerFailed: The page is too large to capture: 3000 x 20000000"))
        << front.calls.first().toStdString();
}

}  // namespace
