#include "browser/engine/chromium_process.h"
#include "browser/engine/engine_source.h"
#include "browser/page/tiled_draw.h"
#include "browser/web_browser.h"
#include "core/browser/browser_events.h"
#include "support/engine_fixture.h"
#include "support/page_requests.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <optional>

// A page taller than one tile is drawn scrolled through, a screen a frame,
// by a control alone on an engine that takes our frames, and in bands
// beyond the viewport by a control on a shared engine (a list's): a single
// run and a list give the same page the same pixels all the same.

namespace {

constexpr int kDeadlineMs = 120000;
constexpr int kWidth = 300;

// Bands of 1000 pixels with their number written in them, red and blue in
// turn, after head (the first screen) and followed by tail.
QByteArray Page(const QByteArray& style, const QByteArray& head, int bands, const QByteArray& tail = {})
{
    QByteArray body;
    for (int band = 0; band < bands; ++band)
        body += (band % 2 == 0 ? "<div class='band a'>" : "<div class='band b'>") + QByteArray::number(band) + "</div>";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; font: 30px sans-serif; }
.band { height: 1000px; } .a { background: #ff0000; } .b { background: #0000ff; color: #ffffff; }
)" + style + "</style></head><body>"
           + head + body + tail + "</body></html>";
}

struct PageCase {
    const char* name;
    QByteArray page;
    int height;
};

std::vector<PageCase> Cases()
{
    return {
        // Fixed header and footer, drawn once in the first screen, above a
        // block of 100vh.
        {"fixed header and footer",
         Page("#top { position: fixed; top: 0; left: 0; width: 100%; height: 40px; background: #000000; }"
              "#bottom { position: fixed; bottom: 0; left: 0; width: 100%; height: 30px; background: #00ff00; }"
              "#screen { height: 100vh; background: #808080; }",
              R"(<div id="top"></div><div id="bottom"></div><div id="screen"></div>)", 15),
         1080 + 15 * 1000},
        // A fixed element below the first screen: the rows down to it are
        // a band beyond the viewport in either way.
        {"fixed element below the first screen",
         Page("#low { position: fixed; top: 1500px; left: 20px; width: 100px; height: 100px; background: #00ffff; }",
              R"(<div id="low"></div>)", 12),
         12 * 1000},
        // Sticky elements at rest: a sidebar taller than the screen, a
        // block pushed below where it lies, a table header crossing the
        // edge of the ninth screen, each with a transition.
        {"sticky elements",
         Page("#layout { display: flex; align-items: flex-start; }"
              "#side { position: sticky; top: 0; flex: none; width: 100px; height: 1500px; background: #00ff00; }"
              "#main { width: 200px; } #screen { height: 900px; background: #808080; }"
              "#pushed { position: sticky; top: 1000px; height: 200px; background: #ffff00; }"
              "table { width: 200px; border-spacing: 0; } th, td { padding: 0; }"
              "th { position: sticky; top: 0; height: 40px; background: #00ffff; }"
              "td { height: 3000px; background: #ff00ff; }"
              "#side, #pushed, th { transition: all 100s; }",
              R"(<div id="layout"><div id="side"></div><div id="main"><div id="screen"></div><div id="pushed"></div>)",
              7,
              "<div style='height: 1600px; background: #808080'></div><table><thead><tr><th></th></tr></thead>"
              "<tbody><tr><td></td></tr></tbody></table></div></div>"),
         900 + 200 + 7 * 1000 + 1600 + 3040},
        // The last screen shorter than the viewport, where the page ends
        // above the tile asked for.
        {"page ending in a part of a screen", Page("", "<div style='height: 37px; background: #808080'></div>", 9),
         37 + 9 * 1000},
    };
}

class DrawWaysTest : public EngineTest {
protected:
    struct Drawn {
        QImage picture;
        int scrolledTiles = 0;
    };

    // The whole page (served at path) drawn by browser, stillMs after its
    // load.
    Drawn Draw(TWebBrowserActiveX& browser, const QString& path, const PageCase& page, int stillMs = 0)
    {
        BrowserEvents events(browser);
        browser.SetSize(kWidth, 1080);
        browser.Navigate2(RequestFor(server_.Url(path)));
        Track(browser);
        EXPECT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs))
            << events.log.join("\n").toStdString();
        if (stillMs > 0)
            RunEventLoopFor(stillMs);
        Drawn drawn;
        drawn.picture = QImage(kWidth, page.height, QImage::Format_RGB32);
        drawn.picture.fill(Qt::white);
        browser.SetSize(kWidth, page.height);
        std::optional<QString> failure;
        browser.Draw(drawn.picture, [&](const Result<void>& done) { failure = done.FailureText(); });
        EXPECT_TRUE(WaitUntil([&] { return failure.has_value(); }, kDeadlineMs));
        EXPECT_EQ(failure.value_or(QStringLiteral("not drawn")), QString()) << page.name;
        drawn.scrolledTiles = TiledDraw::LastScrolledTiles();
        return drawn;
    }

    TestHttpServer server_;
};

}  // namespace

TEST_F(DrawWaysTest, PageDrawnOnOurFramesEqualsItsDrawOnASharedEngine)
{
    const bool framesOurs = ChromiumProcess::RunsOffTheRecord(
        ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates()));
    const std::vector<PageCase> cases = Cases();
    for (size_t index = 0; index < cases.size(); ++index) {
        const PageCase& page = cases[index];
        const QString path = QStringLiteral("/page%1.html").arg(index);
        server_.Serve(path, page.page);
        // One control alone on its engine, one on an engine shared as a
        // list's.
        TWebBrowserActiveX& alone = MakeBrowser();
        TWebBrowserActiveX& sharing = MakeBrowser();
        sharing.UseEngineSource(EngineSource::Own());
        const Drawn ours = Draw(alone, path, page);
        const Drawn shared = Draw(sharing, path, page);
        ASSERT_FALSE(HasFailure()) << page.name;
        EXPECT_EQ(shared.scrolledTiles, 0) << page.name << ": a shared engine scrolled a page under 60000 rows";
        if (framesOurs) {
            EXPECT_GT(ours.scrolledTiles, 0) << page.name << ": not scrolled through on our frames";
        }
        int differing = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ours.picture.pixel(x, y) != shared.picture.pixel(x, y) && ++differing <= 3)
                    ADD_FAILURE() << page.name << " at " << x << "," << y << ": " << std::hex
                                  << ours.picture.pixel(x, y) << " alone, " << shared.picture.pixel(x, y) << " shared";
        EXPECT_EQ(differing, 0) << page.name;
        // Neither picture is blank where the page has bands.
        EXPECT_NE(shared.picture.pixel(kWidth - 5, page.height - 5), qRgb(255, 255, 255)) << page.name;
    }
}

// A page long still when it is drawn: its frames have had nothing new to
// draw for a while, so the frame asked for its picture may draw nothing
// either. Its first screen and a page of one screen, each a frame of its own
// on our frames, come out as on a shared engine all the same.
TEST_F(DrawWaysTest, PageLongStillBeforeItsDrawEqualsItsDrawOnASharedEngine)
{
    const std::vector<PageCase> cases{
        Cases().front(),
        {"one screen", Page("", "<div style='height: 300px; background: #808080'></div>", 1), 1080},
    };
    for (size_t index = 0; index < cases.size(); ++index) {
        const PageCase& page = cases[index];
        const QString path = QStringLiteral("/still%1.html").arg(index);
        server_.Serve(path, page.page);
        TWebBrowserActiveX& alone = MakeBrowser();
        TWebBrowserActiveX& sharing = MakeBrowser();
        sharing.UseEngineSource(EngineSource::Own());
        const Drawn ours = Draw(alone, path, page, 1500);
        const Drawn shared = Draw(sharing, path, page);
        ASSERT_FALSE(HasFailure()) << page.name;
        EXPECT_EQ(ours.picture, shared.picture) << page.name;
        EXPECT_NE(ours.picture.pixel(kWidth - 5, 5), qRgb(255, 255, 255)) << page.name;
    }
}
