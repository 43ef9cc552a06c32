/*
 * Captures pages from a local test server with a real browser engine and checks the resulting
 * pixels. A capture goes from a render job through PageRenderer into the shared pageBitmap, while
 * the recording front end notes the calls that tell how it ended. The tests cover picture sizes,
 * tall pages, viewport units, lazy images, late fonts, scroll bars, equality with the engine's own
 * screenshot and the making of a next page. The renderer is built once per test and reused, so a
 * test that needs other rules has to drop it first.
 */
#include "render/page_renderer.h"

#include "base/screen_metrics.h"
#include "core/render/render_job.h"
#include "support/engine_fixture.h"
#include "support/picture_compare.h"
#include "support/recording_front_end.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

namespace {

constexpr int kCaptureDeadlineMs = 60000;

// Encodes in memory, so that an image can be handed to the test server without a file on disk.
QByteArray PngOf(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The 5-6-5 pixel widened back to 8 bits per channel.
QColor PixelAt(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y);
}

std::string Describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// The rules of the two programs.
const TRenderRules kCommandLine{51, false};
const TRenderRules kDesktop{1, true};

// Holds all that one capture needs: the server, the front end, the target bitmap and the renderer
// that ties them together. The renderer is declared last, after the front end and the bitmap it
// works with, so it would also be destroyed before them.
class PageRendererEngineTest : public EngineTest {
protected:
    // Runs one capture to its end, as the given program would.
    void Capture(const TRenderRules& rules, const TCaptureJob& job)
    {
        // The rules count only when the renderer is built. Later calls in the same test reuse the
        // renderer and its browser and ignore a different rules argument, unless the test has
        // reset the renderer.
        if (!renderer) {
            renderer = std::make_unique<PageRenderer>(MakeBrowser(), pageBitmap, front, rules);
            front.renderer = renderer.get();
            // Taken straight after MakeBrowser, while the new browser is the last in the list. The
            // pointer does not own it.
            browser = browsers_.back().get();
        }
        // Cleared before the start, so that neither the wait nor the caller's check of the calls
        // sees the end of an earlier capture.
        front.calls.clear();
        renderer->Start(job);
        Track(*browser);
        // Waits for any end, not for success, so the tests compare front.calls with PictureReady
        // themselves where the outcome matters.
        ASSERT_TRUE(WaitUntil([&] { return front.Ended(); }, kCaptureDeadlineMs))
            << front.calls.join("; ").toStdString();
    }

    TestHttpServer server;
    RecordingFrontEnd front;
    PageBitmap pageBitmap;
    TWebBrowserActiveX* browser = nullptr;
    std::unique_ptr<PageRenderer> renderer;

    void TearDown() override
    {
        // The renderer works on a browser kept by the base fixture, so it has to go before the
        // base class tears down.
        renderer.reset();
        EngineTest::TearDown();
    }
};

TEST_F(PageRendererEngineTest, SizeModesGiveTheirPictureSizes)
{
    // Wider than the screen, so the full page is wider than the window.
    server.Serve("/", "<!doctype html><body style='margin:0;background:#fff'>"
                      "<div style='width:2500px;height:3000px;background:#f00'></div>");
    const QSize screen = PrimaryScreenSize();
    struct Case {
        TRenderRules rules;
        int option, width, height;
        QSize expected;
    };
    // Option 0 takes the full page, here 2500 x 3000, and option 2 takes exactly the given width
    // and height, even when that is taller than the page.
    const std::vector<Case> cases{
        {kCommandLine, 0, 0, 0, {2500, 3000}},
        {kCommandLine, 2, 1024, 768, {1024, 768}},
        {kCommandLine, 2, 333, 4100, {333, 4100}},
    };
    for (const Case& c : cases) {
        // Without the reset Capture would keep the old renderer. The front end is replaced while
        // no renderer uses it, and Capture links the two again.
        renderer.reset();
        front = RecordingFrontEnd();
        Capture(c.rules, RenderJob(server.Url("/"), c.option, c.width, c.height));
        ASSERT_EQ(front.calls.join("; "), "PictureReady") << c.option;
        EXPECT_EQ(pageBitmap.size(), c.expected) << c.option << " " << c.width;
        EXPECT_EQ(pageBitmap.format(), kPageBitmapFormat);
        EXPECT_TRUE(Near(PixelAt(pageBitmap, 0, 0), Qt::red));
        // The last row that still shows the red block. At 1024 x 768 it is row 767; at 333 x 4100
        // the block ends first, so it is row 2999, and row 4099 must then be white.
        const int bottom = std::min(c.expected.height(), 3000) - 1;
        EXPECT_TRUE(Near(PixelAt(pageBitmap, c.expected.width() - 1, bottom), Qt::red));
        if (c.expected.height() > 3000) {  // below the page: its background
            EXPECT_TRUE(Near(PixelAt(pageBitmap, 0, c.expected.height() - 1), Qt::white));
        }
    }

    // The desktop's screen resolution mode: the screen's size, whatever the page.
    renderer.reset();
    front = RecordingFrontEnd();
    Capture(kDesktop, RenderJob(server.Url("/"), 1));
    EXPECT_EQ(front.calls.join("; "), "PictureReady");
    EXPECT_EQ(pageBitmap.size(), screen);
}

TEST_F(PageRendererEngineTest, TallPageComesOutWholeBandByBand)
{
    // 40 bands of 1000 pixels, each its own colour: a repeated, missing or
    // shifted band shows.
    QString page = "<!doctype html><body style='margin:0'>";
    // The steps are taken modulo 256, so neighbours differ strongly: band 0 is (0, 40, 200) and
    // band 1 is (67, 179, 229). A band drawn in the wrong place therefore fails the colour check.
    const auto bandColour = [](int i) { return QColor((i * 67) % 256, (i * 139 + 40) % 256, (i * 29 + 200) % 256); };
    for (int i = 0; i < 40; ++i)
        page += QStringLiteral("<div style='height:1000px;background:%1'></div>").arg(bandColour(i).name());
    server.Serve("/", page.toUtf8());
    Capture(kCommandLine, RenderJob(server.Url("/")));
    ASSERT_EQ(front.calls.join("; "), "PictureReady");
    ASSERT_EQ(pageBitmap.size(), QSize(PrimaryScreenSize().width(), 40000));
    for (int i = 0; i < 40; ++i) {
        // The first and last rows of a band catch a shift of a single pixel at a seam, which the
        // middle row alone would miss.
        for (const int row : {i * 1000, i * 1000 + 500, i * 1000 + 999}) {
            for (const int x : {0, pageBitmap.width() / 2, pageBitmap.width() - 1}) {
                const QColor seen = PixelAt(pageBitmap, x, row);
                ASSERT_TRUE(Near(seen, bandColour(i))) << "band " << i << " row " << row << " x " << x << ": "
                                                       << Describe(seen) << " instead of " << Describe(bandColour(i));
            }
        }
    }
}

TEST_F(PageRendererEngineTest, FullScreenHeroKeepsTheScreenHeight)
{
    // 100vh follows the height of the viewport. If the page were laid out in a viewport stretched
    // to the full page, the section would grow with it. With a screen 1080 high, the picture must
    // be 4080 high, red down to row 1079 and blue from row 1080.
    server.Serve("/", "<!doctype html><body style='margin:0'><section style='height:100vh;background:#f00'>"
                      "</section><div style='height:3000px;background:#00f'></div>");
    Capture(kCommandLine, RenderJob(server.Url("/")));
    const int screenHeight = PrimaryScreenSize().height();
    ASSERT_EQ(pageBitmap.height(), screenHeight + 3000);
    EXPECT_TRUE(Near(PixelAt(pageBitmap, 10, screenHeight - 1), Qt::red));
    EXPECT_TRUE(Near(PixelAt(pageBitmap, 10, screenHeight), Qt::blue));
    EXPECT_TRUE(Near(PixelAt(pageBitmap, 10, pageBitmap.height() - 1), Qt::blue));
}

TEST_F(PageRendererEngineTest, LazyImagesArePresentInTheFullPage)
{
    // Both images lie far down the page, where a lazy image may not be loaded until the view comes
    // near it.
    server.Serve("/", "<!doctype html><body style='margin:0;background:#fff'>"
                      "<div style='height:6000px'></div><img loading='lazy' src='/a.png' width=200 height=200>"
                      "<div style='height:14000px'></div><img loading='lazy' src='/b.png' width=200 height=200>"
                      "<div style='height:500px'></div>");
    server.Serve("/a.png", PngOf(Qt::green, 200, 200), "image/png");
    // Answered 300 ms late, so the picture has to wait for an image whose loading starts only
    // during the capture.
    server.Serve("/b.png", PngOf(Qt::magenta, 200, 200), "image/png", 200, 300);
    Capture(kCommandLine, RenderJob(server.Url("/")));
    ASSERT_EQ(front.calls.join("; "), "PictureReady");
    const QImage& picture = pageBitmap;
    // Images sit on the text baseline: look inside their boxes, not at an edge.
    EXPECT_TRUE(Near(PixelAt(picture, 100, 6100), Qt::green)) << Describe(PixelAt(picture, 100, 6100));
    // The second image begins after the first spacer, the first image and the second spacer, at
    // about row 20200. The check looks 100 pixels further down, so a few pixels of baseline space
    // do not matter.
    const int second = 6000 + 200 + 14000;
    EXPECT_TRUE(Near(PixelAt(picture, 100, second + 100), Qt::magenta))
        << Describe(PixelAt(picture, 100, second + 100));
}

TEST_F(PageRendererEngineTest, LateWebFontIsInPlaceBeforeTheDraw)
{
    QFile fontFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_TRUE(fontFile.open(QIODevice::ReadOnly));
    const QByteArray font = fontFile.readAll();
    // With font-display:block the text stays invisible at first while the font loads, so a picture
    // drawn too early would lack the text and differ from the prompt one.
    const QByteArray page = "<!doctype html><style>@font-face{font-family:Late;src:url(/font.ttf);font-display:block}"
                            "body{margin:0;font:48px Late, serif}</style><p>Illegible 1234 WWW iii</p>";
    server.Serve("/", page);
    const auto captureWith = [&](int status, int delayMs) {
        server.Serve("/font.ttf", font, "font/ttf", status, delayMs);
        Capture(kCommandLine, RenderJob(server.Url("/"), 2, 800, 200));
        // Returned as an image of its own, because the next capture draws into the same pageBitmap
        // and the three pictures are compared afterwards.
        return QImage(pageBitmap);
    };
    const QImage prompt = captureWith(200, 0);
    const QImage late = captureWith(200, 1500);
    const QImage missing = captureWith(404, 0);
    EXPECT_EQ(late, prompt);
    // Guards the comparison above: if the page never used the font, the late and prompt pictures
    // would be equal for the wrong reason. The 404 answer forces the fallback serif, which must
    // look different.
    EXPECT_NE(missing, prompt) << "the page does not show its web font at all";
}

TEST_F(PageRendererEngineTest, NoScrollBarIsEverDrawn)
{
    // overflow:scroll asks for scroll bars and the content is larger than the 800 x 600 picture,
    // while the background is red throughout. Any bar would therefore leave pixels that are not
    // red.
    server.Serve("/", "<!doctype html><body style='margin:0;background:#f00;overflow:scroll'>"
                      "<div style='width:3000px;height:3000px'></div>");
    Capture(kCommandLine, RenderJob(server.Url("/"), 2, 800, 600));
    ASSERT_EQ(pageBitmap.size(), QSize(800, 600));
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            wrong += Near(PixelAt(pageBitmap, x, y), Qt::red) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
}

// Our viewport picture against the engine's own command-line screenshot of
// the same page at the same size.
TEST_F(PageRendererEngineTest, ViewportPictureEqualsTheEngineScreenshot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pagePath = folder.filePath("page.html");
    {
        // The inner scope closes the file, so its content is on disk before either engine run
        // reads it.
        QFile file(pagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!doctype html><html><body style='font:16px sans-serif;background:linear-gradient(#fff,#9cf)'>"
                   "<h1 style='color:#a30'>Pixelpress</h1><p>The quick brown fox jumps over the lazy dog.</p>"
                   "<div style='width:300px;height:120px;border-radius:30px;background:#3a7'></div>"
                   "<p style='height:2000px'>tall</p></body></html>");
    }
    const QString reference = folder.filePath("reference.png");
    QStringList arguments{"--headless",
                          "--hide-scrollbars",
                          "--disable-gpu",
                          "--no-first-run",
                          "--user-data-dir=" + folder.filePath("profile"),
                          "--window-size=800,600",
                          "--screenshot=" + reference,
                          QUrl::fromLocalFile(pagePath).toString()};
    // Chromium refuses to start as root with its sandbox on, as happens in many containers.
    if (::geteuid() == 0)
        arguments.prepend("--no-sandbox");
    QProcess engine;
    engine.start("/usr/lib/chromium/chromium-headless-shell", arguments);
    ASSERT_TRUE(WaitUntil([&] { return engine.state() == QProcess::NotRunning; }, kCaptureDeadlineMs));
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    // Also catches an engine that ended without writing its screenshot, since an image that failed
    // to load has size 0 x 0.
    ASSERT_EQ(expected.size(), QSize(800, 600));

    Capture(kCommandLine, RenderJob(pagePath, 2, 800, 600));
    ASSERT_EQ(pageBitmap.size(), QSize(800, 600));
    int different = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const QRgb want = expected.pixel(x, y);
            // Compares the stored 16-bit value itself: red in the top 5 bits, green in the middle
            // 6, blue in the low 5. The reference is cut to the same depth by dropping low bits,
            // not by rounding: #99ccff gives 19, 51 and 31. No tolerance is allowed.
            const quint16 have = reinterpret_cast<const quint16*>(pageBitmap.constScanLine(y))[x];
            const bool same = (have >> 11) == (qRed(want) >> 3) && ((have >> 5) & 0x3F) == (qGreen(want) >> 2)
                              && (have & 0x1F) == (qBlue(want) >> 3);
            different += same ? 0 : 1;
        }
    }
    EXPECT_EQ(different, 0);
}

// A next page asked for after the navigation is made once the first tile
// has been asked for, beside the draw, on the same engine: the picture is
// whole, one screen or many tiles, and the next navigation takes the page.
// Not asked for, none is made.
TEST_F(PageRendererEngineTest, NextPageAskedForIsMadeBesideTheDraw)
{
    server.Serve("/short", "<!doctype html><body style='margin:0;background:#0f0'>");
    server.Serve("/tall", "<!doctype html><body style='margin:0;background:#00f'><div style='height:9000px'></div>"
                          "<div style='height:100px;background:#f00'></div>");
    struct Case {
        const char* path;
        int option;
        bool asked;
        QColor top, bottom;
    };
    // The tall case ends in a red strip 100 pixels high, so its bottom pixel shows that the last
    // part was drawn. The last case does not ask, after two that did, and so shows that a request
    // does not carry over to the next navigation.
    const std::vector<Case> cases{
        {"/short", 1, true, Qt::green, Qt::green},
        {"/tall", 0, true, Qt::blue, Qt::red},
        {"/short", 1, false, Qt::green, Qt::green},
    };
    // Built here and not through Capture, because the request for the next page has to come
    // between Start and the wait for the end.
    renderer = std::make_unique<PageRenderer>(MakeBrowser(), pageBitmap, front, kDesktop);
    front.renderer = renderer.get();
    browser = browsers_.back().get();
    qint64 engine = -1;
    for (const Case& c : cases) {
        front.calls.clear();
        renderer->Start(RenderJob(server.Url(QString::fromLatin1(c.path)), c.option));
        if (c.asked)
            browser->PrepareNextPageWhileDrawn();
        Track(*browser);
        ASSERT_TRUE(WaitUntil([&] { return front.Ended(); }, kCaptureDeadlineMs))
            << front.calls.join("; ").toStdString();
        ASSERT_EQ(front.calls.join("; "), "PictureReady") << c.path;
        EXPECT_TRUE(Near(PixelAt(pageBitmap, 0, 0), c.top)) << c.path << " " << Describe(PixelAt(pageBitmap, 0, 0));
        const QColor bottom = PixelAt(pageBitmap, pageBitmap.width() / 2, pageBitmap.height() - 1);
        EXPECT_TRUE(Near(bottom, c.bottom)) << c.path << " " << Describe(bottom);
        if (c.asked) {
            EXPECT_TRUE(WaitUntil([&] { return browser->HasNextPage(); }, kCaptureDeadlineMs)) << c.path;
        } else {
            // Something that must not happen cannot be waited for, so the event loop gets half a
            // second in which a next page could still appear.
            RunEventLoopFor(500);
            EXPECT_FALSE(browser->HasNextPage());
        }
        // The first case records the process id and every case compares with it, so an engine
        // restarted between captures fails the test.
        if (engine < 0)
            engine = browser->EngineProcessId();
        EXPECT_EQ(browser->EngineProcessId(), engine) << c.path;
    }
}

}  // namespace
