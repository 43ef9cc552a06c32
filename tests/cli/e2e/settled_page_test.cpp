// Pixcli stopping a page's motion (/still), waiting until it is still
// (/settle) and failing requests it should not make (/block), each shown by
// the pixels of the picture and by what the test's server received.

#include <gtest/gtest.h>

#include <QFile>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/pictures.h"

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

const QString kUnsettledLine = QStringLiteral("Pixcli: the page did not settle within 10 s; captured as it was\n");

// A red box that moves from x 0 to x 300 over 20 s and stays there, and a
// focused text field whose inside is white but for its caret.
const QByteArray kMotionPage = R"(<!doctype html><html><body style="margin:0;background:#fff">
<style>
@keyframes go { from { left: 0 } to { left: 300px } }
#box { position:absolute; top:0; left:0; width:100px; height:100px; background:#f00; animation: go 20s linear forwards }
input { position:absolute; top:150px; left:0; width:300px; height:80px; font-size:60px; border:0; outline:0;
        padding:0 0 0 10px; background:#fff; color:#000 }
</style>
<div id="box"></div><input id="field" autofocus>
<script>document.getElementById('field').focus()</script>
</body></html>)";

// Shortly after load: text in a web font that comes 1.5 s late (invisible
// until then) and an image that comes 3 s late.
const QByteArray kLatePage = R"(<!doctype html><html><head><style>
@font-face { font-family: late; src: url(/late-font.ttf); font-display: block }
#text { position:absolute; top:0; left:0; font: 80px late; color:#000 }
#picture { position:absolute; top:0; left:300px; width:60px; height:60px }
</style></head><body style="margin:0;background:#fff">
<script>
window.addEventListener('load', () => setTimeout(() => {
  const text = document.createElement('div');
  text.id = 'text';
  text.textContent = 'MMM';
  document.body.appendChild(text);
  const picture = document.createElement('img');
  picture.id = 'picture';
  picture.src = '/late.png';
  document.body.appendChild(picture);
}, 200));
</script></body></html>)";

// An EventSource that stays open, and with ticks also a request every 200 ms.
QByteArray StreamPage(bool ticks)
{
    QByteArray page = R"(<!doctype html><html><body style="margin:0;background:#fff">
<div style="width:100px;height:100px;background:#f00"></div>
<script>
new EventSource('/stream');
)";
    if (ticks)
        page += "setInterval(() => fetch('/tick', {cache: 'no-store'}), 200);\n";
    return page + "</script></body></html>";
}

// An image by address and a text in a web font, both blocked.
const QByteArray kBlockedPage = R"(<!doctype html><html><head><style>
@font-face { font-family: blocked; src: url(/blocked-font.ttf); font-display: block }
</style></head><body style="margin:0;background:#fff">
<img src="/ads/banner.png" width=100 height=100 style="position:absolute;left:0;top:0">
<img src="/kept.png" width=100 height=100 style="position:absolute;left:200px;top:0">
<div style="position:absolute;left:0;top:150px;font:40px blocked, sans-serif">Text</div>
</body></html>)";

class PixcliSettledPage : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/motion.html"), kMotionPage);
        server_.Serve(QStringLiteral("/late.html"), kLatePage);
        server_.Serve(QStringLiteral("/late.png"), RedPixelPng(), "image/png", 200, 3000);
        server_.Serve(QStringLiteral("/stream.html"), StreamPage(false));
        server_.Serve(QStringLiteral("/ticking.html"), StreamPage(true));
        server_.Hang(QStringLiteral("/stream"));
        server_.Serve(QStringLiteral("/tick"), "{}", "application/json");
        server_.Serve(QStringLiteral("/blocked.html"), kBlockedPage);
        server_.Serve(QStringLiteral("/ads/banner.png"), RedPixelPng(), "image/png");
        server_.Serve(QStringLiteral("/kept.png"), RedPixelPng(), "image/png");
    }

    QString Page(const char* path) const { return QStringLiteral("/u=") + server_.Url(QLatin1String(path)); }

    // Runs Pixcli into out.png and returns the picture, and the outcome. A
    // page drawn while an image of it still loads may say that its picture
    // lacks it (exit code 3).
    QImage Capture(const QStringList& arguments, PixcliOutcome& outcome, bool mayLackAnImage = false)
    {
        const QString file = Out(QStringLiteral("out.png"));
        QFile::remove(file);
        outcome = Run(arguments + QStringList{QStringLiteral("/i=") + file});
        if (mayLackAnImage && outcome.exitCode == 3)
            EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("Pixcli: The picture is incomplete: 1 image ")))
                << outcome.err.toStdString();
        else
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        return DecodeIndependently(file);
    }

    // A web font the machine has, served late; false when it has none.
    bool ServeLateFont()
    {
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (!font.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = font.readAll();
        server_.Serve(QStringLiteral("/late-font.ttf"), bytes, "font/ttf", 200, 1500);
        server_.Serve(QStringLiteral("/blocked-font.ttf"), bytes, "font/ttf");
        return true;
    }
};

// How many pixels of the rectangle are darker than mid grey.
int DarkPixels(const QImage& picture, QRect area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return dark;
}

void ExpectPixel(const QImage& picture, QPoint at, QRgb colour)
{
    ASSERT_TRUE(picture.rect().contains(at)) << at.x() << "," << at.y() << " outside the picture";
    EXPECT_TRUE(Near(picture.pixel(at), colour, 8))
        << "at " << at.x() << "," << at.y() << ": " << std::hex << picture.pixel(at) << " instead of " << colour;
}

// ---------------------------------------------------------------- /still

TEST_F(PixcliSettledPage, WithoutStillTheBoxIsOnItsWay)
{
    PixcliOutcome run;
    const QImage picture = Capture({Page("/motion.html"), "/iw=500", "/ih=300"}, run);
    ASSERT_EQ(picture.size(), QSize(500, 300));
    EXPECT_EQ(run.err, QString());
    ExpectPixel(picture, {350, 50}, kWhite);
}

TEST_F(PixcliSettledPage, StillPutsTheBoxAtItsEndAndHidesTheCaretInEveryRun)
{
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        PixcliOutcome run;
        const QImage picture = Capture({Page("/motion.html"), "/iw=500", "/ih=300", "/still"}, run);
        ASSERT_EQ(picture.size(), QSize(500, 300));
        EXPECT_EQ(run.err, QString());
        ExpectPixel(picture, {350, 50}, kRed);
        ExpectPixel(picture, {50, 50}, kWhite);
        // The field is empty: without its caret, all of it is white.
        EXPECT_EQ(DarkPixels(picture, QRect(0, 150, 300, 80)), 0);
    }
}

// ---------------------------------------------------------------- /settle

TEST_F(PixcliSettledPage, SettleWaitsForALateFontAndALateImage)
{
    if (!ServeLateFont())
        GTEST_SKIP() << "no DejaVu Sans font to serve (fonts-dejavu-core)";
    PixcliOutcome run;
    // Drawn before the image was added or while it loads.
    const QImage before = Capture({Page("/late.html"), "/iw=400", "/ih=100"}, run, true);
    ASSERT_EQ(before.size(), QSize(400, 100));
    EXPECT_EQ(DarkPixels(before, QRect(0, 0, 290, 100)), 0);
    ExpectPixel(before, {330, 30}, kWhite);

    const QImage settled = Capture({Page("/late.html"), "/iw=400", "/ih=100", "/settle"}, run);
    ASSERT_EQ(settled.size(), QSize(400, 100));
    EXPECT_EQ(run.err, QString());
    EXPECT_GT(DarkPixels(settled, QRect(0, 0, 290, 100)), 500);
    ExpectPixel(settled, {330, 30}, kRed);
}

TEST_F(PixcliSettledPage, AnEventSourceThatStaysOpenDoesNotKeepThePageFromSettling)
{
    PixcliOutcome run;
    const QImage picture = Capture({Page("/stream.html"), "/iw=200", "/ih=200", "/settle"}, run);
    ASSERT_EQ(picture.size(), QSize(200, 200));
    EXPECT_EQ(run.err, QString());
    ExpectPixel(picture, {50, 50}, kRed);
    EXPECT_TRUE(server_.Requests().contains(QStringLiteral("/stream")));
}

TEST_F(PixcliSettledPage, APageThatNeverSettlesIsCapturedAfterTenSecondsWithTheLine)
{
    PixcliOutcome run;
    const QImage picture = Capture({Page("/ticking.html"), "/iw=200", "/ih=200", "/settle"}, run);
    ASSERT_EQ(picture.size(), QSize(200, 200));
    EXPECT_EQ(run.err, kUnsettledLine);
    ExpectPixel(picture, {50, 50}, kRed);
    EXPECT_GE(run.elapsedMs, 10000);
    // Ten seconds of settling, the engine's start and the capture: well
    // before the run's own end.
    EXPECT_LT(run.elapsedMs, 30000);
    EXPECT_GT(server_.Requests().count(QStringLiteral("/tick")), 10);
}

// The settling counts against the run's time limit like any wait.
TEST_F(PixcliSettledPage, ATimeLimitShorterThanTheSettlingEndsTheRun)
{
    const QString file = Out(QStringLiteral("late.png"));
    const PixcliOutcome run = Run({Page("/ticking.html"), "/settle", "/ti=4", QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: Timeout!\n"));
    EXPECT_LT(run.elapsedMs, 25000);
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(QStringLiteral("Timeout!")), 0);
}

// ---------------------------------------------------------------- /block

TEST_F(PixcliSettledPage, BlockedRequestsNeverReachTheServer)
{
    if (!ServeLateFont())
        GTEST_SKIP() << "no DejaVu Sans font to serve (fonts-dejavu-core)";
    PixcliOutcome run;
    const QImage picture = Capture({Page("/blocked.html"), "/iw=400", "/ih=250", "/block=*/ads/*.png",
                                    "/block=type:font"},
                                   run);
    ASSERT_EQ(picture.size(), QSize(400, 250));
    EXPECT_EQ(run.err, QString());
    const QStringList requests = server_.Requests();
    EXPECT_FALSE(requests.contains(QStringLiteral("/ads/banner.png"))) << requests.join(u' ').toStdString();
    EXPECT_FALSE(requests.contains(QStringLiteral("/blocked-font.ttf"))) << requests.join(u' ').toStdString();
    EXPECT_TRUE(requests.contains(QStringLiteral("/kept.png")));
    // The blocked image is the engine's placeholder, the kept one red; the
    // text falls back to a font of the machine.
    ExpectPixel(picture, {250, 50}, kRed);
    EXPECT_FALSE(Near(picture.pixel(50, 50), kRed, 8));
    EXPECT_GT(DarkPixels(picture, QRect(0, 150, 200, 60)), 50);
}

TEST_F(PixcliSettledPage, WithoutBlockEveryRequestReachesTheServer)
{
    if (!ServeLateFont())
        GTEST_SKIP() << "no DejaVu Sans font to serve (fonts-dejavu-core)";
    PixcliOutcome run;
    const QImage picture = Capture({Page("/blocked.html"), "/iw=400", "/ih=250"}, run);
    ASSERT_EQ(picture.size(), QSize(400, 250));
    const QStringList requests = server_.Requests();
    EXPECT_TRUE(requests.contains(QStringLiteral("/ads/banner.png")));
    EXPECT_TRUE(requests.contains(QStringLiteral("/blocked-font.ttf")));
    ExpectPixel(picture, {50, 50}, kRed);
}

}  // namespace
