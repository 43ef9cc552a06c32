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

class ScrolledDrawTest : public EngineTest {};

TEST_F(ScrolledDrawTest, PageDrawnAViewportAtATimeShowsItsFixedElementsOnceAndEveryBand)
{
    TestHttpServer server;
    server.Serve("/costly.html", CostlyPage());
    TWebBrowserActiveX& browser = MakeBrowser();
    BrowserEvents events(browser);
    browser.SetSize(kWidth, 1080);
    browser.Navigate2(RequestFor(server.Url("/costly.html")));
    Track(browser);
    ASSERT_TRUE(WaitUntil([&] { return events.TopLevelCompletions() == 1; }, kDeadlineMs))
        << events.log.join("\n").toStdString();

    const int height = 1080 + kBands * 1000;
    QImage picture(kWidth, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    browser.SetSize(kWidth, height);
    std::optional<QString> drawn;
    browser.Draw(picture, [&](const Result<void>& done) { drawn = done.FailureText(); });
    ASSERT_TRUE(WaitUntil([&] { return drawn.has_value(); }, kDeadlineMs));
    ASSERT_EQ(*drawn, QString());
    EXPECT_GT(TiledDraw::LastScrolledTiles(), 0) << "the page was drawn beyond the viewport throughout";

    const auto expect = [&](int y, QRgb colour) { EXPECT_EQ(picture.pixel(kWidth / 2, y), colour) << "row " << y; };
    expect(0, qRgb(0, 0, 0));
    expect(39, qRgb(0, 0, 0));
    expect(40, qRgb(128, 128, 128));
    expect(1049, qRgb(128, 128, 128));
    expect(1050, qRgb(0, 255, 0));
    expect(1079, qRgb(0, 255, 0));
    for (int band = 0; band < kBands; ++band) {
        const QRgb colour = band % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        const int top = 1080 + band * 1000;
        // Neither fixed element stands in a later viewport.
        for (const int y : {top, top + 10, top + 500, top + 990, top + 999})
            expect(y, colour);
    }
}

}  // namespace
