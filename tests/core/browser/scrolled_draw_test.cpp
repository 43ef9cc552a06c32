#include "browser/page/tiled_draw.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/page_requests.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <optional>

// A long page costly to lay out, drawn a viewport at a time below its fixed
// elements: the picture is the one a draw beyond the viewport gives, with
// the fixed header and footer once in the first screen, 100vh at the
// screen's height, and every band where the page has it.

namespace {

constexpr int kDeadlineMs = 120000;
constexpr int kWidth = 300;
constexpr int kBands = 60;

// Bands of 1000 pixels, red and blue in turn, below a block of 100vh; each
// band holds thousands of empty inline boxes, so that laying the page out
// costs the engine far more than drawing a viewport of it.
QByteArray CostlyPage()
{
    QByteArray boxes;
    for (int i = 0; i < 3000; ++i)
        boxes += "<i></i>";
    QByteArray bands;
    for (int band = 0; band < kBands; ++band)
        bands += (band % 2 == 0 ? "<div class='band a'>" : "<div class='band b'>") + boxes + "</div>";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; }
#top { position: fixed; top: 0; left: 0; width: 100%; height: 40px; background: #000000; }
#bottom { position: fixed; bottom: 0; left: 0; width: 100%; height: 30px; background: #00ff00; }
#screen { height: 100vh; background: #808080; }
.band { height: 1000px; overflow: hidden; } .a { background: #ff0000; } .b { background: #0000ff; }
i { display: inline-block; width: 1px; height: 1px; }
</style></head><body><div id="top"></div><div id="bottom"></div><div id="screen"></div>)"
           + bands + "</body></html>";
}

// Bands of 1000 pixels, red and blue in turn, below a grey screen, with the
// page's own style and script.
QByteArray BandsPage(const QByteArray& style, const QByteArray& script)
{
    QByteArray bands;
    for (int band = 0; band < kBands; ++band)
        bands += band % 2 == 0 ? "<div class='band a'></div>" : "<div class='band b'></div>";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; }
.band { height: 1000px; } .a { background: #ff0000; } .b { background: #0000ff; }
)" + style + R"(</style></head><body><div style="height: 1080px; background: #808080"></div>)"
           + bands + "<script>" + script + "</script></body></html>";
}

// Its scripts push every band down by 70 pixels whenever the page scrolls,
// resizes or shows band 40: at once, from a timer, an animation frame and an
// observer, as pages that pin a header or load more rows do. Nothing of it
// runs before the draw, the page loaded at its top.
QByteArray ReactingPage()
{
    return BandsPage(".pushed { height: 70px; background: #000000; }", R"(
const push = () => document.body.prepend(Object.assign(document.createElement('div'), {className: 'pushed'}));
const react = () => { push(); setTimeout(push, 0); requestAnimationFrame(push); };
addEventListener('scroll', react);
addEventListener('resize', react);
let seen = false;
new IntersectionObserver(entries => { if (seen) react(); seen = true; })
    .observe(document.querySelectorAll('.band')[40]);
)");
}

// It keeps scrolling itself down to band 45, as a page that follows a live
// feed does: when it is drawn, its first screen is not what the viewport
// shows.
QByteArray SelfScrollingPage()
{
    return BandsPage("", "setInterval(() => scrollTo(0, 46080), 5);");
}

class ScrolledDrawTest : public EngineTest {
protected:
    // The whole of page, 1080 rows and kBands bands high, drawn
    // kWidth wide; fails the test when the draw fails or is not scrolled.
    QImage DrawWhole(const QByteArray& page, bool nextPage = false)
    {
        server_.Serve("/page.html", page);
        TWebBrowserActiveX& browser = MakeBrowser();
        BrowserEvents events(browser);
        browser.SetSize(kWidth, 1080);
        browser.Navigate2(RequestFor(server_.Url("/page.html")));
        if (nextPage)
            browser.PrepareNextPageWhileDrawn();
        Track(browser);
        EXPECT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs))
            << events.log.join("\n").toStdString();

        const int height = 1080 + kBands * 1000;
        QImage picture(kWidth, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        browser.SetSize(kWidth, height);
        std::optional<QString> drawn;
        browser.Draw(picture, [&](const Result<void>& done) { drawn = done.FailureText(); });
        EXPECT_TRUE(WaitUntil([&] { return drawn.has_value(); }, kDeadlineMs));
        EXPECT_EQ(drawn.value_or(QStringLiteral("not drawn")), QString());
        EXPECT_GT(TiledDraw::LastScrolledTiles(), 0) << "the page was drawn beyond the viewport throughout";
        if (nextPage) {
            EXPECT_TRUE(WaitUntil([&] { return browser.HasNextPage(); }, kDeadlineMs));
        }
        return picture;
    }

    // Every band where the page has it, below its first screen.
    void ExpectEveryBand(const QImage& picture)
    {
        for (int band = 0; band < kBands; ++band) {
            const QRgb colour = band % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            const int top = 1080 + band * 1000;
            for (const int y : {top, top + 10, top + 500, top + 990, top + 999})
                EXPECT_EQ(picture.pixel(kWidth / 2, y), colour) << "row " << y;
        }
    }

    TestHttpServer server_;
};

TEST_F(ScrolledDrawTest, PageDrawnAViewportAtATimeShowsItsFixedElementsOnceAndEveryBand)
{
    const QImage picture = DrawWhole(CostlyPage());
    ASSERT_FALSE(HasFailure());
    const auto expect = [&](int y, QRgb colour) { EXPECT_EQ(picture.pixel(kWidth / 2, y), colour) << "row " << y; };
    expect(0, qRgb(0, 0, 0));
    expect(39, qRgb(0, 0, 0));
    expect(40, qRgb(128, 128, 128));
    expect(1049, qRgb(128, 128, 128));
    expect(1050, qRgb(0, 255, 0));
    expect(1079, qRgb(0, 255, 0));
    // Neither fixed element stands in a later viewport.
    ExpectEveryBand(picture);
}

TEST_F(ScrolledDrawTest, PageThatReactsToBeingScrolledRunsNothingWhileItIsDrawn)
{
    const QImage picture = DrawWhole(ReactingPage());
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(picture.pixel(kWidth / 2, 0), qRgb(128, 128, 128)) << "the page ran before its first tile";
    ExpectEveryBand(picture);
}

TEST_F(ScrolledDrawTest, PageScrolledDownWhenItIsDrawnIsDrawnFromItsTop)
{
    const QImage picture = DrawWhole(SelfScrollingPage());
    ASSERT_FALSE(HasFailure());
    for (const int y : {0, 500, 1079})
        EXPECT_EQ(picture.pixel(kWidth / 2, y), qRgb(128, 128, 128)) << "row " << y;
    ExpectEveryBand(picture);
}

// The window makes its next page while a long page is drawn by scrolling.
TEST_F(ScrolledDrawTest, NextPageMadeDuringTheDrawLeavesEveryBandInPlace)
{
    const QImage picture = DrawWhole(CostlyPage(), true);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(picture.pixel(kWidth / 2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(kWidth / 2, 1079), qRgb(0, 255, 0));
    ExpectEveryBand(picture);
}

// Making the next page neither hides nor blurs the page being drawn: one
// that turns red on any of these is still green when drawn again.
TEST_F(ScrolledDrawTest, MakingTheNextPageLeavesTheDrawnPageUndisturbed)
{
    server_.Serve("/one.html", R"(<!doctype html><html><body style="margin:0;background:#00ff00"><script>
for (const e of ['blur', 'visibilitychange', 'pagehide', 'freeze', 'focusout'])
  addEventListener(e, () => { document.body.style.background = '#ff0000'; }, true);
document.addEventListener('visibilitychange', () => { document.body.style.background = '#ff0000'; }, true);
</script></body></html>)");
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.SetSize(kWidth, 600);
    browser.Navigate2(RequestFor(server_.Url("/one.html")));
    browser.PrepareNextPageWhileDrawn();
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs));
    for (int round = 0; round < 2; ++round) {
        QImage picture(kWidth, 600, QImage::Format_RGB32);
        picture.fill(Qt::white);
        std::optional<QString> drawn;
        browser.Draw(picture, [&](const Result<void>& done) { drawn = done.FailureText(); });
        ASSERT_TRUE(WaitUntil([&] { return drawn.has_value(); }, kDeadlineMs));
        ASSERT_EQ(*drawn, QString());
        EXPECT_EQ(picture.pixel(kWidth / 2, 300), qRgb(0, 255, 0)) << "round " << round;
        if (round == 0) {
            ASSERT_TRUE(WaitUntil([&] { return browser.HasNextPage(); }, kDeadlineMs));
        }
        RunEventLoopFor(500);
    }
}

}  // namespace
