// Pixcli capturing a page: the file in each format, the thumbnail by width,
// height and percent, both crops, the full page and the date stamp, each read
// back with a decoder of its own.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>

#include "cli/e2e/pixcli_run.h"
#include "frontend/text_font.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

// A 600 x 400 page, asymmetric so that a flip, a swap of channels or a wrong
// part of the page shows: a red block at the top left, a blue one at the
// bottom right, white between. The colours are exact in 5-6-5.
const QByteArray kBlocksPage = R"(<!doctype html><html><head><style>
html, body { margin: 0; background: #ffffff; }
div { position: absolute; }
</style></head><body>
<div style="left:0; top:0; width:200px; height:100px; background:#ff0000"></div>
<div style="left:400px; top:300px; width:200px; height:100px; background:#0000ff"></div>
</body></html>)";

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

struct Probe {
    QPoint at;  // in the 600 x 400 page
    QRgb colour;
};
// The middles of the blocks and of the white between, away from every edge.
const Probe kProbes[] = {
    {{100, 50}, kRed}, {{500, 350}, kBlue}, {{300, 200}, kWhite}, {{500, 50}, kWhite}, {{100, 350}, kWhite}};

// Checks the probes that lie inside the picture, the page scaled by scale and
// cut to the picture's height.
void ExpectProbes(const QImage& picture, double scale, int tolerance)
{
    for (const Probe& probe : kProbes) {
        const QPoint at(int(probe.at.x() * scale), int(probe.at.y() * scale));
        if (at.y() >= picture.height())
            continue;
        const QRgb pixel = picture.pixel(at);
        EXPECT_TRUE(Near(pixel, probe.colour, tolerance))
            << "at (" << at.x() << ", " << at.y() << "): " << std::hex << pixel << " instead of " << probe.colour;
    }
}

class PixcliCapture : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/blocks.html"), kBlocksPage);
    }
};

// ---------------------------------------------------------------- formats

struct FormatCase {
    const char* extension;
    const char* identified;  // ImageMagick's name of the format
    int tolerance;  // JPEG is lossy
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.extension;
}

class PixcliFormats : public PixcliCapture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PixcliFormats, PageIsSavedInTheFormatOfItsExtension)
{
    const FormatCase& c = GetParam();
    const QString file = Out(QStringLiteral("page.") + QLatin1String(c.extension));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/blocks.html")),
                                   QStringLiteral("/i=") + file, QStringLiteral("/iw=600"), QStringLiteral("/ih=400")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("page.") + QLatin1String(c.extension)});

    if (QLatin1String(c.extension) != QLatin1String("emf")) {  // ImageMagick reads no EMF on Linux
        EXPECT_EQ(Identify(file), QLatin1String(c.identified) + QStringLiteral(" 600x400"));
    }
    const QImage picture = DecodeIndependently(file);
    ASSERT_FALSE(picture.isNull()) << "the decoder refused " << file.toStdString();
    ASSERT_EQ(picture.size(), QSize(600, 400));
    ExpectProbes(picture, 1.0, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Six, PixcliFormats,
                         ::testing::Values(FormatCase{"bmp", "BMP3", 0}, FormatCase{"jpg", "JPEG", 24},
                                           FormatCase{"png", "PNG", 0}, FormatCase{"gif", "GIF", 0},
                                           FormatCase{"wmf", "WMF", 0}, FormatCase{"emf", "EMF", 0}),
                         [](const ::testing::TestParamInfo<FormatCase>& param) {
                             return std::string(param.param.extension);
                         });

// ------------------------------------------------------ thumbnails and crops

struct ThumbCase {
    const char* name;
    QStringList options;
    QSize full;
    QSize thumb;
    double thumbScale;  // of the uncropped page
};

void PrintTo(const ThumbCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliThumbnails : public PixcliCapture, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(PixcliThumbnails, ThumbnailAndCropsHaveTheirSizesAndShowThePage)
{
    const ThumbCase& c = GetParam();
    const QString full = Out(QStringLiteral("page.png"));
    const QString thumb = Out(QStringLiteral("thumb.png"));
    const PixcliOutcome run = Run(QStringList{QStringLiteral("/u=") + server_.Url(QStringLiteral("/blocks.html")),
                                              QStringLiteral("/i=") + full, QStringLiteral("/t=") + thumb,
                                              QStringLiteral("/iw=600"), QStringLiteral("/ih=400")}
                                  + c.options);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());

    const QImage page = DecodeIndependently(full);
    ASSERT_EQ(page.size(), c.full);
    ExpectProbes(page, 1.0, 0);
    if (c.full.height() < 400) {
        // The crop keeps the top: the blue block's rows are gone.
        EXPECT_TRUE(Near(page.pixel(500, c.full.height() - 1), kWhite, 0));
    }

    const QImage small = DecodeIndependently(thumb);
    ASSERT_EQ(small.size(), c.thumb);
    // The half-tone reduction averages: colours away from edges stay near.
    ExpectProbes(small, c.thumbScale, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixcliThumbnails,
    ::testing::Values(
        ThumbCase{"ByWidth", {QStringLiteral("/w=150")}, {600, 400}, {150, 100}, 0.25},
        ThumbCase{"ByHeight", {QStringLiteral("/h=80")}, {600, 400}, {120, 80}, 0.2},
        ThumbCase{"ByPercent", {QStringLiteral("/p=30")}, {600, 400}, {180, 120}, 0.3},
        // The thumbnail is made before the full crop, from the
        // whole page: it still shows the blue block.
        ThumbCase{"CropFull", {QStringLiteral("/w=150"), QStringLiteral("/cf=250")}, {600, 250}, {150, 100}, 0.25},
        ThumbCase{"CropThumb", {QStringLiteral("/w=150"), QStringLiteral("/ct=60")}, {600, 400}, {150, 60}, 0.25},
        ThumbCase{"CropBoth",
                  {QStringLiteral("/p=30"), QStringLiteral("/cf=150"), QStringLiteral("/ct=45")},
                  {600, 150},
                  {180, 45},
                  0.3}),
    [](const ::testing::TestParamInfo<ThumbCase>& param) { return std::string(param.param.name); });

// ------------------------------------------------------------- full page

TEST_F(PixcliCapture, FullPageIsCapturedFromTopToBottom)
{
    // Taller than the screen, with a marker at its very bottom: the picture
    // is the screen's width and the whole document's height.
    server_.Serve(QStringLiteral("/tall.html"), R"(<!doctype html><html><head><style>
html, body { margin: 0; background: #ffffff; }
</style></head><body>
<div style="height:2900px; background:#00ff00"></div>
<div style="height:100px; background:#0000ff"></div>
</body></html>)");
    const QString file = Out(QStringLiteral("tall.png"));
    const PixcliOutcome run = Run(
        {QStringLiteral("/u=") + server_.Url(QStringLiteral("/tall.html")), QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage picture = DecodeIndependently(file);
    ASSERT_EQ(picture.size(), QSize(1920, 3000));
    EXPECT_TRUE(Near(picture.pixel(960, 10), qRgb(0, 255, 0), 0));
    EXPECT_TRUE(Near(picture.pixel(960, 2899), qRgb(0, 255, 0), 0));
    EXPECT_TRUE(Near(picture.pixel(10, 2900), kBlue, 0));
    EXPECT_TRUE(Near(picture.pixel(1910, 2999), kBlue, 0));
}

TEST_F(PixcliCapture, DialogsPopupsAndScriptErrorsDoNotStopTheCapture)
{
    // Nothing waits for a click and no other window opens: the page itself is
    // captured, as its script left it.
    server_.Serve(QStringLiteral("/noisy.html"), R"(<!doctype html><html><body style="margin:0">
<script>
alert("alert"); confirm("confirm"); prompt("prompt");
window.open("/blocks.html", "_blank");
document.body.style.background = "#00ff00";
noSuchFunction();
</script></body></html>)");
    const QString file = Out(QStringLiteral("noisy.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/noisy.html")),
                                   QStringLiteral("/i=") + file, QStringLiteral("/iw=300"), QStringLiteral("/ih=200")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    const QImage picture = DecodeIndependently(file);
    ASSERT_EQ(picture.size(), QSize(300, 200));
    EXPECT_TRUE(InkBounds(picture, qRgb(0, 255, 0)).isEmpty()) << "not the page alone, all green";
    EXPECT_EQ(server_.RequestCount(QStringLiteral("/blocks.html")), 0) << "a pop-up window loaded";
}

// ------------------------------------------------------------- date stamp

struct StampCase {
    const char* words;
    const char* name;
    int position;  // 0 bottom, 1 middle, 2 top
};

void PrintTo(const StampCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliDateStamp : public PixcliCapture, public ::testing::WithParamInterface<StampCase> {};

TEST_P(PixcliDateStamp, StampLiesInTheRowsOfItsPosition)
{
    const StampCase& c = GetParam();
    server_.Serve(QStringLiteral("/plain.html"),
                  "<!doctype html><html><body style='margin:0; background:#ffffff'></body></html>");
    const QString file = Out(QStringLiteral("stamped.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/plain.html")),
                                   QStringLiteral("/i=") + file, QStringLiteral("/iw=800"), QStringLiteral("/ih=1000"),
                                   QStringLiteral("/fc=red"), QStringLiteral("/dt=") + QLatin1String(c.words)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage picture = DecodeIndependently(file);
    ASSERT_EQ(picture.size(), QSize(800, 1000));

    // The stamp's text height at the default 16 points on a 96-dpi screen.
    const int th = QFontMetrics(MsSansSerifFont(16, 96, QFont::Bold)).height();
    const int top = c.position == 0 ? 1000 - 2 * th : c.position == 1 ? 1000 / 2 - th / 2 : 2 * th;
    const QRect ink = InkBounds(picture, kWhite);
    ASSERT_FALSE(ink.isEmpty()) << "no stamp";
    EXPECT_GE(ink.top(), top);
    EXPECT_LT(ink.bottom(), top + th);
    EXPECT_GT(ink.height(), th / 3);
    // Centred across the page, in the font colour.
    EXPECT_NEAR(ink.center().x(), 400, 4);
    int red = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            red += Near(picture.pixel(x, y), kRed, 8);
    EXPECT_GT(red, 50);
}

INSTANTIATE_TEST_SUITE_P(Positions, PixcliDateStamp,
                         ::testing::Values(StampCase{"date time", "Bottom", 0},
                                           StampCase{"time date middle", "Middle", 1}, StampCase{"date top", "Top", 2}),
                         [](const ::testing::TestParamInfo<StampCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
