// Pixcli on the kinds of page that documentation sites serve: sections the
// page defers until they are scrolled to, a header that an observer pins,
// small elements, and documents without a body. Each page is drawn the way
// the engine lays it out, every tile from the same layout.

#include <gtest/gtest.h>

#include <QFile>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// 300 sections of 1000 pixels, red and blue in turn, each rendered by the
// engine only near the viewport (content-visibility: auto).
QByteArray DeferredSectionsPage()
{
    QByteArray sections;
    for (int i = 0; i < 300; ++i)
        sections += i % 2 == 0 ? "<section class=a></section>" : "<section class=b></section>";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; }
section { content-visibility: auto; contain-intrinsic-size: auto 1000px; }
section::before { content: ''; display: block; height: 1000px; }
.a::before { background: #ff0000; } .b::before { background: #0000ff; }
</style></head><body>)"
           + sections + "</body></html>";
}

// A sticky header 121 pixels high over 30 bands of 1000 pixels, red and blue
// in turn. An observer pins the header (51 pixels) as soon as it is not
// wholly in view, and lets the change that pinning itself causes pass once,
// as documentation sites do: a page that ran between two tiles would shift
// every band below by 70 pixels.
QByteArray PinnedHeaderPage()
{
    QByteArray bands;
    for (int i = 0; i < 30; ++i)
        bands += i % 2 == 0 ? "<div class='band a'></div>" : "<div class='band b'></div>";
    return R"(<!doctype html><html><head><style>
html, body { margin: 0; }
header { position: sticky; top: -1px; background: #000000; }
header .full { height: 121px; }
header .pinned { height: 51px; display: none; }
header.is-pinned .full { display: none; }
header.is-pinned .pinned { display: block; }
.band { height: 1000px; } .a { background: #ff0000; } .b { background: #0000ff; }
</style></head><body><header><div class=full></div><div class=pinned></div></header>)"
           + bands + R"(<script>
const header = document.querySelector('header');
let ignoreNext = false;
new IntersectionObserver(entries => {
  const pinned = entries[0].intersectionRatio < 1;
  if (pinned === header.classList.contains('is-pinned')) return;
  if (ignoreNext) { ignoreNext = false; return; }
  ignoreNext = true;
  setTimeout(() => { ignoreNext = false; }, 50);
  header.classList.toggle('is-pinned', pinned);
}, {threshold: [1]}).observe(header);
</script></body></html>)";
}

class PixcliRealPages : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/deferred.html"), DeferredSectionsPage());
        server_.Serve(QStringLiteral("/pinned.html"), PinnedHeaderPage());
        server_.Serve(QStringLiteral("/small.html"), R"(<!doctype html><html><body style="margin:0">
<pre id="code" style="margin:20px; width:618px; height:40px; background:#00ff00"></pre>
<div id="square" style="margin-left:7px; width:40px; height:40px; background:#ff0000"></div>
<div id="line" style="width:300px; height:1px; background:#0000ff"></div>
<div id="flat" style="width:300px; height:0"></div>
</body></html>)");
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">
<rect x="0" y="0" width="150" height="100" fill="#ff0000"/><rect x="150" y="100" width="150" height="100" fill="#0000ff"/>
</svg>)";
        server_.Serve(QStringLiteral("/drawing.svg"), svg, "image/svg+xml");
        server_.Serve(QStringLiteral("/sizeless.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg">
<rect x="0" y="0" width="100%" height="100%" fill="#00ff00"/></svg>)",
                      "image/svg+xml");
    }

    QString Page(const char* path) const { return QStringLiteral("/u=") + server_.Url(QLatin1String(path)); }

    // Runs Pixcli into out.png (and the thumbnail, when asked) and returns
    // the named picture.
    QImage Capture(const QStringList& arguments, const QString& picture = QStringLiteral("out.png"))
    {
        QFile::remove(Out(QStringLiteral("out.png")));
        QFile::remove(Out(picture));
        const PixcliOutcome run = Run(arguments + QStringList{QStringLiteral("/i=") + Out(QStringLiteral("out.png"))});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        return DecodeIndependently(Out(picture));
    }
};

void ExpectPixel(const QImage& picture, QPoint at, QRgb colour)
{
    ASSERT_TRUE(picture.rect().contains(at)) << at.x() << "," << at.y() << " outside the picture";
    EXPECT_TRUE(Near(picture.pixel(at), colour, 8))
        << "at " << at.x() << "," << at.y() << ": " << std::hex << picture.pixel(at) << " instead of " << colour;
}

// ---------------------------------------------------------------- deferred

TEST_F(PixcliRealPages, SectionsThePageDefersArePaintedDownToTheEnd)
{
    // 200 x 300000 drawn in 37 tiles; its thumbnail, a twentieth of it, has
    // 100 rows per section.
    const QImage thumb = Capture({Page("/deferred.html"), QStringLiteral("/iw=200"), QStringLiteral("/ih=300000"),
                                  QStringLiteral("/t=") + Out(QStringLiteral("thumb.png")), QStringLiteral("/w=10")},
                                 QStringLiteral("thumb.png"));
    ASSERT_EQ(thumb.size(), QSize(10, 15000));
    int blank = 0;
    for (int section = 0; section < 300; ++section) {
        const QRgb expected = section % 2 == 0 ? kRed : kBlue;
        if (!Near(thumb.pixel(5, section * 50 + 25), expected, 8))
            ++blank;
    }
    EXPECT_EQ(blank, 0) << "sections not painted as the page has them";
}

// ---------------------------------------------------------------- pinned

TEST_F(PixcliRealPages, HeaderThatAnObserverPinsKeepsOneLayoutThroughEveryTile)
{
    // 1920 x 30121, seven tiles; the page reacts to a capture differently
    // from run to run, so three runs. The thumbnail is a tenth of the page:
    // a shift of 70 pixels moves a band's edge by 7 rows.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const QImage thumb = Capture({Page("/pinned.html"), QStringLiteral("/t=") + Out(QStringLiteral("thumb.png")),
                                      QStringLiteral("/w=192")},
                                     QStringLiteral("thumb.png"));
        ASSERT_EQ(thumb.size(), QSize(192, 3012));
        ExpectPixel(thumb, {96, 6}, kBlack);
        int shifted = 0;
        for (int band = 0; band < 30; ++band) {
            const QRgb expected = band % 2 == 0 ? kRed : kBlue;
            const int top = 121 + band * 1000;
            // 35 pixels inside both edges of the band, where it lies.
            for (const int y : {top + 35, top + 965})
                if (!Near(thumb.pixel(96, y / 10), expected, 8))
                    ++shifted;
        }
        EXPECT_EQ(shifted, 0) << "bands not where the page has them";
    }
}

// ---------------------------------------------------------------- elements

TEST_F(PixcliRealPages, ElementsOfAnyNonEmptySizeAreCaptured)
{
    const struct {
        const char* selector;
        QSize size;
        QRgb colour;
    } cases[] = {{"#square", {40, 40}, kRed}, {"#code", {618, 40}, kGreen}, {"#line", {300, 1}, kBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        const QImage element = Capture({Page("/small.html"), QStringLiteral("/el=") + QLatin1String(c.selector)});
        ASSERT_EQ(element.size(), c.size);
        ExpectPixel(element, {0, 0}, c.colour);
        ExpectPixel(element, {c.size.width() - 1, c.size.height() - 1}, c.colour);
    }

    const QString file = Out(QStringLiteral("failed.png"));
    const PixcliOutcome run = Run({Page("/small.html"), QStringLiteral("/el=#flat"), QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: The element matching \"#flat\" has an empty box\n"));
}

TEST_F(PixcliRealPages, PageOfFiftyPixelsOrLessStillFailsTheSizeCheck)
{
    const QString file = Out(QStringLiteral("failed.png"));
    const PixcliOutcome run = Run(
        {Page("/small.html"), QStringLiteral("/iw=40"), QStringLiteral("/ih=40"), QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Unable to determine Page width and height!")))
        << run.err.toStdString();
}

// ---------------------------------------------------------------- documents

TEST_F(PixcliRealPages, StandAloneSvgIsCapturedAtItsOwnSizeOrTheViewports)
{
    const QImage drawing = Capture({Page("/drawing.svg")});
    ASSERT_EQ(drawing.size(), QSize(300, 200));
    ExpectPixel(drawing, {0, 0}, kRed);
    ExpectPixel(drawing, {149, 99}, kRed);
    ExpectPixel(drawing, {150, 100}, kBlue);
    ExpectPixel(drawing, {299, 199}, kBlue);
    ExpectPixel(drawing, {200, 50}, kWhite);

    const QImage sizeless = Capture({Page("/sizeless.svg")});
    ASSERT_EQ(sizeless.size(), QSize(1920, 1080));
    ExpectPixel(sizeless, {0, 0}, kGreen);
    ExpectPixel(sizeless, {1919, 1079}, kGreen);
}

}  // namespace
