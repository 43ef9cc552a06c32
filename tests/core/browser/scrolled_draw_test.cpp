#include "browser/page/tiled_draw.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/page_requests.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <optional>
#include <set>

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

// A page of 74340 rows without a fixed element below its first screen but
// with sticky ones down to its end, as documentation's indexes are: a
// sidebar (sticky, 1500 high) taller than the screen, a block (sticky, 200
// high) that its inset pushes 100 rows below where it lies, and a table
// whose sticky header crosses a screen's edge, far down. Drawn scrolled,
// every sticky element stands where it stands with the page at its top,
// once, and the fixed header is hidden, though each of them would take its
// time (a transition) to any change of its style. With trap, the page makes
// the script that readies it for a scrolled draw fail. Every 20 ms the page
// paints its verdict on whether it has every element's own style back and
// is at its top: one green or another in turn, or red.
constexpr int kStickyPageHeight = 74340;
constexpr int kTableTop = 31300;  // its header crosses row 31320

QByteArray StickyPage(bool trap)
{
    QByteArray bands;
    for (int band = 0; band < 70; ++band) {
        if (band == 30)
            bands += "<div style='height: 200px; background: #808080'></div>"
                     "<table><thead><tr><th></th></tr></thead><tbody><tr><td></td></tr></tbody></table>";
        bands += band % 2 == 0 ? "<div class='band a'></div>" : "<div class='band b'></div>";
    }
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; }
#head { position: fixed; top: 0; left: 100px; width: 200px; height: 40px; background: #000000; }
#layout { display: flex; align-items: flex-start; }
#side { position: sticky; top: 0; flex: none; width: 100px; height: 1500px; background: #00ff00; }
#main { width: 200px; }
#screen { height: 900px; background: #808080; overflow: hidden; }
#verdict { margin: 50px 0 0 50px; width: 20px; height: 20px; background: #808080; }
#pushed { position: sticky; top: 1000px; height: 200px; background: #ffff00; }
.band { height: 1000px; } .a { background: #ff0000; } .b { background: #0000ff; }
table { width: 200px; border-spacing: 0; }
th, td { padding: 0; }
th { position: sticky; top: 0; height: 40px; background: #00ffff; }
#head, #side, #pushed, th { transition: all 100s; }
td { height: 3000px; background: #ff00ff; }
</style></head><body><div id="head"></div><div id="layout"><div id="side"></div><div id="main">
<div id="screen"><div id="verdict"></div></div><div id="pushed"></div>)"
           + bands + R"(</div></div><script>
const own = [...document.querySelectorAll('#head, #side, #pushed, th')].map(e => [e, e.getAttribute('style')]);
let ticks = 0;
setInterval(() => {
  const back = scrollX === 0 && scrollY === 0 && own.every(([e, style]) => e.getAttribute('style') === style);
  document.getElementById('verdict').style.background = !back ? '#ff0000' : ++ticks % 2 ? '#00ff00' : '#00c000';
}, 20);
)"
           + (trap ? R"(
const measure = Element.prototype.getBoundingClientRect;
Element.prototype.getBoundingClientRect = function () {
  if (this.id === 'side') throw new Error('not measured here');
  return measure.call(this);
};
)"
                   : "")
           + "</script></body></html>";
}

// What column x of the sticky page shows at row y, as a draw beyond the
// viewport gives it: the sidebar (x < 100) or the main column.
QRgb StickyPageColour(int x, int y)
{
    if (x < 100)
        return y < 1500 ? qRgb(0, 255, 0) : qRgb(255, 255, 255);
    if (y < 40)
        return qRgb(0, 0, 0);
    if (y < 900)
        return qRgb(128, 128, 128);
    if (y < 1000)
        return qRgb(255, 255, 255);  // where the pushed block lies
    if (y < 1200)
        return qRgb(255, 255, 0);
    const auto band = [](int index) { return index % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); };
    if (y < 31100)
        return band((y - 1100) / 1000);
    if (y < kTableTop)
        return qRgb(128, 128, 128);
    if (y < kTableTop + 40)
        return qRgb(0, 255, 255);
    if (y < kTableTop + 3040)
        return qRgb(255, 0, 255);
    return band(30 + (y - kTableTop - 3040) / 1000);
}

class ScrolledDrawTest : public EngineTest {
protected:
    // The whole of page, 1080 rows and kBands bands high, drawn
    // kWidth wide; fails the test when the draw fails or is not scrolled.
    QImage DrawWhole(const QByteArray& page, bool nextPage = false)
    {
        TWebBrowserActiveX& browser = Load(page, nextPage);
        QImage picture;
        EXPECT_EQ(Draw(browser, 1080 + kBands * 1000, picture), QString());
        EXPECT_GT(TiledDraw::LastScrolledTiles(), 0) << "the page was drawn beyond the viewport throughout";
        if (nextPage) {
            EXPECT_TRUE(WaitUntil([&] { return browser.HasNextPage(); }, kDeadlineMs));
        }
        return picture;
    }

    // A control kWidth x 1080 that has loaded page.
    TWebBrowserActiveX& Load(const QByteArray& page, bool nextPage = false)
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
        return browser;
    }

    // Draws the top height rows of the page into picture; gives why the
    // draw failed, or an empty text.
    static QString Draw(TWebBrowserActiveX& browser, int height, QImage& picture)
    {
        picture = QImage(kWidth, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        browser.SetSize(kWidth, height);
        std::optional<QString> drawn;
        browser.Draw(picture, [&](const Result<void>& done) { drawn = done.FailureText(); });
        EXPECT_TRUE(WaitUntil([&] { return drawn.has_value(); }, kDeadlineMs));
        return drawn.value_or(QStringLiteral("not drawn"));
    }

    // The sticky page, after a draw, tells (its verdict, drawn in its first
    // screen) that every element has its own style back and that it is at
    // its top, and its fixed header shows again. The page is given back as
    // the draw ends, by calls that keep no order with the engine's next
    // frame, and its timer runs again after: both greens in turn, after any
    // red, are awaited.
    static void ExpectPageGivenBack(TWebBrowserActiveX& browser)
    {
        const QRgb red = qRgb(255, 0, 0);
        QImage picture;
        std::set<QRgb> greens;
        const bool given = WaitUntil(
            [&] {
                if (Draw(browser, 500, picture) != QString())
                    return false;
                const QRgb verdict = picture.pixel(160, 60);
                if (verdict == red)
                    greens.clear();
                else if (verdict == qRgb(0, 255, 0) || verdict == qRgb(0, 192, 0))
                    greens.insert(verdict);
                return greens.size() == 2;
            },
            20000);
        EXPECT_TRUE(given) << "the page is not as it was: " << std::hex << picture.pixel(160, 60);
        EXPECT_EQ(picture.pixel(200, 20), qRgb(0, 0, 0)) << "the fixed header is still hidden";
        EXPECT_EQ(picture.pixel(200, 450), qRgb(128, 128, 128));
    }

    // Both columns of the sticky page as a draw beyond the viewport gives
    // them (StickyPageColour).
    static void ExpectStickyPageDrawn(const QImage& picture)
    {
        for (const int x : {50, 200}) {
            int wrong = 0;
            for (int y = 0; y < kStickyPageHeight; ++y) {
                if (picture.pixel(x, y) == StickyPageColour(x, y))
                    continue;
                if (++wrong <= 5)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << picture.pixel(x, y) << " instead of "
                                  << StickyPageColour(x, y);
            }
            EXPECT_EQ(wrong, 0) << "rows of column " << x << " not as the page has them";
        }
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

// Sticky elements down to the end of the page do not make its first band
// a draw beyond the viewport: every tile but the first screen is scrolled
// to, and every sticky element stands where it stands with the page at its
// top, once, across the screens' edges.
TEST_F(ScrolledDrawTest, StickyElementsStandAtRestOnceInAPageDrawnScrolledFromItsFirstScreen)
{
    TWebBrowserActiveX& browser = Load(StickyPage(false));
    QImage picture;
    ASSERT_EQ(Draw(browser, kStickyPageHeight, picture), QString());
    const std::vector<TiledDraw::TileTime>& tiles = TiledDraw::LastTileTimes();
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front().rows, 1080) << "the first screen was drawn beyond the viewport";
    EXPECT_EQ(TiledDraw::LastScrolledTiles(), int(tiles.size()) - 1);
    ExpectStickyPageDrawn(picture);
    ExpectPageGivenBack(browser);
}

// A page of older scripts that names a function of its own Map (the
// engine's Map is then gone from the page's window) is drawn all the same:
// readying it for a scrolled draw uses nothing of the page's globals that
// a page may name for itself.
TEST_F(ScrolledDrawTest, StickyPageWithAMapOfItsOwnIsDrawnScrolled)
{
    QByteArray page = StickyPage(false);
    page.replace("<head>", "<head><script>function Map() {}</script>");
    TWebBrowserActiveX& browser = Load(page);
    QImage picture;
    ASSERT_EQ(Draw(browser, kStickyPageHeight, picture).toStdString(), "");
    EXPECT_GT(TiledDraw::LastScrolledTiles(), 0) << "the page was drawn beyond the viewport throughout";
    ExpectStickyPageDrawn(picture);
    ExpectPageGivenBack(browser);
}

// A page that breaks the script that readies it: the draw fails with the
// script's error rather than drawing its sticky elements in every screen,
// and the page has what the script had changed given back.
TEST_F(ScrolledDrawTest, PageThatCannotBeReadiedForAScrolledDrawFailsItAndIsGivenBack)
{
    TWebBrowserActiveX& browser = Load(StickyPage(true));
    QImage picture;
    const QString error = Draw(browser, kStickyPageHeight, picture);
    EXPECT_EQ(error.toStdString(), "The page could not be readied for a scrolled draw: Error: not measured here");
    ExpectPageGivenBack(browser);
}

}  // namespace
