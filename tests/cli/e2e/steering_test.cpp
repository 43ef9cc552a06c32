// Pixcli steering the page before the capture: waits, styles, scripts, one
// element, the scale, the colour scheme, and what the requests carry
// (headers, cookies, user agent, credentials), each shown by the pixels of
// the picture or by what the test's server received.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QFile>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/pictures.h"
#include "support/remote_engine.h"
#include "support/wait_until.h"

namespace {

// The pages below paint with the same pure colours (#f00, #0f0, #00f, #fff, #000), so one pixel of
// a picture tells which element or style rule painted it.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// White at load; 2.5 s later a red block fills the top left corner.
const QByteArray kLatePage = R"(<!doctype html><html><body style="margin:0;background:#fff">
<script>
window.addEventListener('load', () => setTimeout(() => {
  const block = document.createElement('div');
  block.id = 'late';
  block.style.cssText = 'width:200px;height:100px;background:#f00';
  document.body.appendChild(block);
}, 2500));
</script></body></html>)";

// A banner 1000 pixels high above 1500 pixels of content, both taller
// together than the screen: hiding the banner keeps its place, removing it
// closes it up.
const QByteArray kBannerPage = R"(<!doctype html><html><body style="margin:0;background:#fff">
<div id="consent" style="height:1000px;background:#f00"></div>
<div class="content" style="height:1500px;background:#00f"></div>
</body></html>)";

// A chart 300 x 2000 that starts below the screen (at 1500) and reaches
// beyond it: a blue top row, a green bottom row, red between; white around.
const QByteArray kChartPage = R"(<!doctype html><html><body style="margin:0;background:#fff;height:4000px">
<div id="chart" style="position:absolute;left:100px;top:1500px;width:300px;height:2000px;background:#f00">
<div style="height:1px;background:#00f"></div>
<div style="position:absolute;bottom:0;width:300px;height:1px;background:#0f0"></div>
</div>
<div id="corner" style="position:absolute;left:5px;top:5px;width:50px;height:60px;background:#0f0"></div>
<div id="empty" style="position:absolute;left:0;top:0;width:0;height:10px"></div>
</body></html>)";

// One black line of one CSS pixel at y = 50, on white.
const QByteArray kLinePage = R"(<!doctype html><html><body style="margin:0;background:#fff">
<div style="position:absolute;left:0;top:50px;width:100%;height:1px;background:#000"></div>
</body></html>)";

// White, black in the dark scheme.
const QByteArray kSchemePage = R"(<!doctype html><html><head><style>
body { margin:0; background:#fff }
@media (prefers-color-scheme: dark) { body { background:#000 } }
</style></head><body><p class="x" style="visibility:hidden">text</p></body></html>)";

// Green when the page sees what its fragment names, else red.
const QByteArray kSeenPage = R"(<!doctype html><html><head>
<meta name="viewport" content="width=device-width"></head><body style="margin:0"><script>
const seen = {
  print: () => matchMedia('print').matches,
  screen: () => matchMedia('screen').matches,
  reduce: () => matchMedia('(prefers-reduced-motion: reduce)').matches,
  darkreduce: () => matchMedia('(prefers-reduced-motion: reduce)').matches
                    && matchMedia('(prefers-color-scheme: dark)').matches && matchMedia('print').matches,
  tokyo: () => Intl.DateTimeFormat().resolvedOptions().timeZone === 'Asia/Tokyo'
               && new Date(0).getTimezoneOffset() === -540,
  de: () => navigator.language === 'de-DE' && navigator.languages[0] === 'de-DE',
  iphone: () => innerWidth === 393 && devicePixelRatio === 3 && navigator.maxTouchPoints > 0
                && 'ontouchstart' in window && / iPhone OS 17_0 /.test(navigator.userAgent)
                && matchMedia('(pointer: coarse)').matches,
};
document.body.style.background = seen[location.hash.slice(1)]() ? '#0f0' : '#f00';
</script></body></html>)";

// The fixture of the tests below: it serves the fixed pages and turns a run of Pixcli into either
// a decoded picture (Capture) or a checked failure (ExpectMessageImage). The parameterised suites
// derive from it, and tests that need further pages add them to server_ themselves.
class PixcliSteering : public PixcliEndToEnd {
protected:
    // Runs before every test. An override in a derived fixture has to call this one first, as
    // PixcliLooks does, or its tests would ask for pages that are not served.
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/late.html"), kLatePage);
        server_.Serve(QStringLiteral("/banner.html"), kBannerPage);
        server_.Serve(QStringLiteral("/chart.html"), kChartPage);
        server_.Serve(QStringLiteral("/line.html"), kLinePage);
        server_.Serve(QStringLiteral("/scheme.html"), kSchemePage);
        server_.Serve(QStringLiteral("/seen.html"), kSeenPage);
    }

    // The path may carry a fragment: "/seen.html#print" keeps its "#print" in the address, and the
    // page's script reads it from location.hash to pick the check it makes.
    QString Page(const char* path) const { return QStringLiteral("/u=") + server_.Url(QLatin1String(path)); }

    // Runs Pixcli into out.png and returns the picture (null when the run
    // failed, which the test is told).
    QImage Capture(const QStringList& arguments, PixcliOutcome* outcome = nullptr)
    {
        // Every capture of a test writes to this one name, so a test that compares several
        // pictures keeps the returned images and not the files.
        const QString file = Out(QStringLiteral("out.png"));
        // Without this, a run that wrote nothing would leave the picture of the test's previous
        // capture to be decoded as if it were new. On the first capture there is nothing to
        // remove, and the result is ignored.
        QFile::remove(file);
        const PixcliOutcome run = Run(arguments + QStringList{QStringLiteral("/i=") + file});
        // Handed over before the expectations, so the caller has the exit code and the error text
        // of a failed run too.
        if (outcome)
            *outcome = run;
        // These expectations do not end the function: after a failed run the test is marked as
        // failed, but the caller still gets whatever was decoded and goes on. Callers therefore
        // assert the size of a picture before they rely on it.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // A successful run has to be silent: a mere warning on standard error fails the test as
        // well.
        EXPECT_EQ(run.err, QString());
        return DecodeIndependently(file);
    }

    // A run that fails with a message image of text (exit 1, the text on
    // standard error).
    void ExpectMessageImage(const QStringList& arguments, const QString& text)
    {
        const QString file = Out(QStringLiteral("failed.png"));
        QFile::remove(file);
        // The run fails and still writes to the "/i=" path: what is expected there is a picture of
        // the error text, which is decoded and compared below.
        const PixcliOutcome run = Run(arguments + QStringList{QStringLiteral("/i=") + file});
        EXPECT_EQ(run.exitCode, 1);
        // The whole of standard error is compared, so text is the exact message without prefix or
        // line end, and a second line would fail the test.
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
        EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
    }
};

// Checks one pixel with a margin of 8 instead of for equality. Must return void, because
// ASSERT_TRUE leaves the function with a bare return; that ends this check, not the calling test.
void ExpectPixel(const QImage& picture, QPoint at, QRgb colour)
{
    // QImage::pixel is not valid outside the picture. A null image has an empty rectangle, so a
    // picture that could not be decoded stops here too.
    ASSERT_TRUE(picture.rect().contains(at)) << at.x() << "," << at.y() << " outside the picture";
    // The coordinates are streamed before std::hex and stay decimal; the colours after it print as
    // alpha, red, green, blue, so kRed reads ffff0000.
    EXPECT_TRUE(Near(picture.pixel(at), colour, 8))
        << "at " << at.x() << "," << at.y() << ": " << std::hex << picture.pixel(at) << " instead of " << colour;
}

// ---------------------------------------------------------------- waits

struct WaitCase {
    // Becomes the last part of the test's name, so it has to be unique within its suite and made
    // of letters, digits and underscores.
    const char* name;
    QStringList options;
    QRgb corner;  // the top left corner of the picture
};

// GoogleTest finds this overload by the argument's type and uses it in its messages; otherwise it
// would print the bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliWaits : public PixcliSteering, public ::testing::WithParamInterface<WaitCase> {};

// The late block covers x 0 to 199 and y 0 to 99. The point (50, 50) lies inside it and shows
// whether the capture waited; (250, 150) lies outside and has to be white in every case, so a
// picture that is red all over does not pass.
TEST_P(PixcliWaits, AnElementThatAppearsAfterLoadIsCapturedOnlyWhenWaitedFor)
{
    const QImage picture = Capture(QStringList{Page("/late.html"), "/iw=300", "/ih=200"} + GetParam().options);
    ASSERT_EQ(picture.size(), QSize(300, 200));
    ExpectPixel(picture, {50, 50}, GetParam().corner);
    ExpectPixel(picture, {250, 150}, kWhite);
}

// Without an option the picture is taken before the 2.5 s have passed. In "WaitFor" the selector
// is a list of which one part never matches, so a match of the other must be enough. "Delay" waits
// 4 s, which leaves 1.5 s after the block appears.
INSTANTIATE_TEST_SUITE_P(Cases, PixcliWaits,
                         ::testing::Values(WaitCase{"AtLoadAsAlways", {}, kWhite},
                                           WaitCase{"WaitFor", {"/waitfor=#late, .never"}, kRed},
                                           WaitCase{"Delay", {"/delay=4000"}, kRed}),
                         [](const ::testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.name); });

// The page does add an element, but with the id "late", so the wait for "#never" can end only
// through the 5 seconds of "/ti".
TEST_F(PixcliSteering, SelectorThatNeverMatchesEndsWithTheTimeLimit)
{
    const QString file = Out(QStringLiteral("never.png"));
    const PixcliOutcome run = Run({Page("/late.html"), "/waitfor=#never", "/ti=5", QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 1);
    // Leaves room above the 5 seconds for starting and ending the run, yet stays below the 30
    // seconds a wait has when the run has no limit, so falling back to that limit would fail here.
    EXPECT_LT(run.elapsedMs, 25000);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: Timeout!\n"));
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(QStringLiteral("Timeout!")), 0);
}

// Without a time limit of the run, a wait and a script's promise give up
// after a limit of their own, naming what they waited for: the request's
// wait limit (tests/core/browser/page_preparation_test.cpp), which Pixcli
// sets to 30 seconds (tests/cli/command_line_reader_test.cpp).

// A selector the engine cannot read is a command-line error: no page is
// loaded and no file written.
TEST_F(PixcliSteering, SelectorTheEngineCannotReadIsAnUnusableCommandLine)
{
    // A comment or a block left open reads as a selector, but not as a
    // list of selectors: it would swallow the rules after it.
    for (const char* option : {"/hide=#a[", "/remove=div >> p", "/waitfor=:nope(", "/el=##x", "/hide=h1 /*",
                               "/remove=#consent /* .ad", "/hide=p { color: red"}) {
        // Names the option in the message of a failure, since all of them share the expectations
        // below.
        SCOPED_TRACE(option);
        // Takes everything after the first "=", as the error message quotes it: "/el=##x" gives
        // "##x". A later "=" within the selector would be kept.
        const QString selector = QString::fromLatin1(option).section(u'=', 1);
        const int before = server_.RequestCount(QStringLiteral("/banner.html"));
        const PixcliOutcome run = Run({Page("/banner.html"), QString::fromLatin1(option),
                                       QStringLiteral("/i=") + Out(QStringLiteral("bad.png"))});
        // An unusable command line ends with 2, while a page that cannot be captured ends with 1
        // and a message image. Here not even that image may be written.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: Error: \"%1\" is not a valid CSS selector!\n").arg(selector));
        EXPECT_EQ(OutFiles(), QStringList());
        EXPECT_EQ(server_.RequestCount(QStringLiteral("/banner.html")), before);
    }
}

// ---------------------------------------------------------------- styles

TEST_F(PixcliSteering, HideKeepsTheLayoutAndRemoveClosesItUp)
{
    // With no height given the picture is as high as the page: 1000 + 1500 = 2500 pixels.
    const QImage plain = Capture({Page("/banner.html")});
    // The second part of the list, ".ad", matches nothing on this page and must not keep the first
    // part from working.
    const QImage hidden = Capture({Page("/banner.html"), "/hide=#consent, .ad"});
    const QImage removed = Capture({Page("/banner.html"), "/remove=#consent"});
    ASSERT_EQ(plain.height(), 2500);
    ASSERT_EQ(hidden.height(), 2500);
    // Removing takes the banner's 1000 pixels out of the layout: 2500 - 1000 = 1500.
    ASSERT_EQ(removed.height(), 1500);
    ExpectPixel(plain, {10, 500}, kRed);
    // The hidden banner still takes up its rows, so the white body shows at y = 500 and the blue
    // content still starts at y = 1000. Once the banner is removed the content starts at 0, and
    // the same point is blue.
    ExpectPixel(hidden, {10, 500}, kWhite);
    ExpectPixel(hidden, {10, 2000}, kBlue);
    ExpectPixel(removed, {10, 500}, kBlue);
}

// A block "/css" leaves open cannot swallow the hiding rules: they are a
// style sheet of their own.
TEST_F(PixcliSteering, HidingRulesHoldBesideAStyleSheetLeftOpen)
{
    const QImage hidden = Capture({Page("/banner.html"), "/css=body { color: red", "/hide=#consent"});
    // Here a comment is left open as well, which would swallow the rest of a shared sheet. The
    // removal would then have no effect, and the picture would be 2500 high and red at y = 500.
    const QImage removed = Capture({Page("/banner.html"), "/css=body { color: red /*", "/remove=#consent"});
    ASSERT_EQ(hidden.height(), 2500);
    ExpectPixel(hidden, {10, 500}, kWhite);
    ASSERT_EQ(removed.height(), 1500);
    ExpectPixel(removed, {10, 500}, kBlue);
}

// An ad in a frame and one in an open shadow root: the style sheet reaches
// both.
TEST_F(PixcliSteering, StylesReachFramesAndOpenShadowRoots)
{
    server_.Serve(
        QStringLiteral("/frame.html"),
        "<!doctype html><body style='margin:0;background:#fff'><div class=ad style='height:100px;background:#f00'>");
    // The frame fills rows 0 to 99 and the shadow root's block rows 100 to 149, so y = 50 looks
    // into the frame and y = 125 into the shadow root. The backgrounds behind both are white.
    server_.Serve(QStringLiteral("/framed.html"), R"(<!doctype html><body style="margin:0;background:#fff">
<iframe src="/frame.html" style="display:block;border:0;width:200px;height:100px"></iframe>
<div id="host"></div>
<script>
document.getElementById('host').attachShadow({mode: 'open'}).innerHTML =
    '<div class="ad" style="height:50px;background:#f00"></div>';
</script></body>)");
    const QStringList page{Page("/framed.html"), "/iw=200", "/ih=150"};
    // Shows first that both ads are painted at these points; otherwise the white found after
    // hiding would prove nothing.
    const QImage plain = Capture(page);
    ExpectPixel(plain, {100, 50}, kRed);
    ExpectPixel(plain, {100, 125}, kRed);
    const QImage hidden = Capture(page + QStringList{"/hide=.ad"});
    ExpectPixel(hidden, {100, 50}, kWhite);
    ExpectPixel(hidden, {100, 125}, kWhite);
}

// One page with its options and the colour they should lead to. Two suites use it: "Cases", where
// the colour is that of the page itself, and "Seen", where green means that the page's check held
// and red that it did not.
struct LookCase {
    const char* name;
    const char* page;
    // "OUT/" in an option stands for the test's output folder, which is not known yet when the
    // table of cases is built.
    QStringList options;
    QRgb colour;  // the middle of the picture
};

void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliLooks : public PixcliSteering, public ::testing::WithParamInterface<LookCase> {
protected:
    // A failed assertion in SetUp keeps GoogleTest from running the test's body, so no case runs
    // without its style sheet.
    void SetUp() override
    {
        PixcliSteering::SetUp();
        // Closed, and so written out, when it goes out of scope at the end of SetUp, before the
        // test starts Pixcli.
        QFile sheet(Out(QStringLiteral("sheet.css")));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        // Green, while the styles given directly in "/css=" are blue, so the picture tells that
        // the file was read.
        sheet.write("body { background: #00ff00 !important }");
    }
};

TEST_P(PixcliLooks, StylesScriptsAndTheColourSchemeShowInThePicture)
{
    QStringList options = GetParam().options;
    // Out of an empty name is the folder with its trailing slash, so "/css=@OUT/sheet.css" becomes
    // "/css=@" with the full path of the sheet. Options without the marker stay as they are.
    options.replaceInStrings(QStringLiteral("OUT/"), Out(QString()));
    const QImage picture = Capture(QStringList{Page(GetParam().page), "/iw=200", "/ih=150"} + options);
    ASSERT_EQ(picture.size(), QSize(200, 150));
    ExpectPixel(picture, {100, 75}, GetParam().colour);
}

// Without options the page is white, and its text is invisible so that no letter lands on the
// tested pixel. In "PromiseIsAwaited" the page turns blue 700 ms after the script returns its
// promise: a capture that did not wait for the promise would be white.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixcliLooks,
    ::testing::Values(LookCase{"Light", "/scheme.html", {}, kWhite},
                      LookCase{"Dark", "/scheme.html", {"/dark"}, kBlack},
                      LookCase{"Css", "/scheme.html", {"/css=body { background: #0000ff }"}, kBlue},
                      LookCase{"CssFile", "/scheme.html", {"/css=@OUT/sheet.css"}, kGreen},
                      LookCase{"Script", "/scheme.html", {"/js=document.body.style.background = '#f00'"}, kRed},
                      // The script runs after the style sheet and wins over it.
                      LookCase{"ScriptAfterCss",
                               "/scheme.html",
                               {"/css=body { background: #0000ff }", "/js=document.body.style.background = '#0f0'"},
                               kGreen},
                      LookCase{"PromiseIsAwaited",
                               "/scheme.html",
                               {"/js=new Promise(done => setTimeout(() => { document.body.style.background = '#00f'; "
                                "done(); }, 700))"},
                               kBlue}),
    [](const ::testing::TestParamInfo<LookCase>& param) { return std::string(param.param.name); });

// How the page is seen: each has its effect, and none without its option.
INSTANTIATE_TEST_SUITE_P(
    Seen, PixcliLooks,
    ::testing::Values(LookCase{"Print", "/seen.html#print", {"/media=print"}, kGreen},
                      LookCase{"PrintAbsent", "/seen.html#print", {}, kRed},
                      LookCase{"Screen", "/seen.html#screen", {"/media=screen"}, kGreen},
                      LookCase{"ReducedMotion", "/seen.html#reduce", {"/reduced-motion"}, kGreen},
                      LookCase{"ReducedMotionAbsent", "/seen.html#reduce", {}, kRed},
                      // The media features and the type go together in one setting.
                      LookCase{"All", "/seen.html#darkreduce", {"/dark", "/reduced-motion", "/media=print"}, kGreen},
                      LookCase{"TimeZone", "/seen.html#tokyo", {"/tz=Asia/Tokyo"}, kGreen},
                      LookCase{"TimeZoneAbsent", "/seen.html#tokyo", {}, kRed},
                      LookCase{"Language", "/seen.html#de", {"/lang=de-DE"}, kGreen},
                      LookCase{"LanguageAbsent", "/seen.html#de", {}, kRed}),
    [](const ::testing::TestParamInfo<LookCase>& param) { return std::string(param.param.name); });

// The page and its server see the phone: its width, scale, touch and user
// agent; the picture is the phone's width times its scale.
TEST_F(PixcliSteering, DeviceIsWhatThePageSees)
{
    const QImage picture = Capture({Page("/seen.html#iphone"), "/device=iPhone 15"});
    // 393 CSS pixels at a scale of 3 make 1179 pixels. The height is left open, and the middle is
    // found from the picture itself.
    ASSERT_EQ(picture.width(), 393 * 3);
    ExpectPixel(picture, {picture.width() / 2, picture.height() / 2}, kGreen);
    EXPECT_TRUE(server_.Header("/seen.html", "User-Agent").contains(" iPhone OS 17_0 "));
    // "/ua" and "/scale" win over the device's own.
    const QImage own = Capture({Page("/seen.html#iphone"), "/device=iphone 15", "/scale=1", "/ua=Own/1.0"});
    EXPECT_EQ(own.width(), 393);
    // Red is the expected answer here: with a scale of 1 and another user agent the page's check
    // for the phone no longer holds. The device's width stays, as the 393 pixels above show. The
    // lower-case name selects the same device.
    ExpectPixel(own, {own.width() / 2, own.height() / 2}, kRed);
    EXPECT_EQ(server_.Header("/seen.html", "User-Agent"), QByteArray("Own/1.0"));
}

TEST_F(PixcliSteering, LanguageReachesTheServer)
{
    // The picture is not needed, but Capture still checks that the run succeeded. The "Language"
    // case covers what the page's script sees; this one covers the request. Only the start is
    // compared, as the engine may list more languages after the first.
    Capture({Page("/seen.html#de"), "/lang=de-DE", "/iw=200", "/ih=150"});
    EXPECT_TRUE(server_.Header("/seen.html", "Accept-Language").startsWith("de-DE"))
        << server_.Header("/seen.html", "Accept-Language").toStdString();
}

TEST_F(PixcliSteering, ScriptThatThrowsFailsWithItsMessage)
{
    // The message quotes the script in full, followed by the error's type and text. A script can
    // fail by throwing or, as in the second run, by returning a promise that is rejected; both
    // have to end in the same form of message.
    ExpectMessageImage({Page("/scheme.html"), "/js=throw new Error('no chart today')"},
                       QStringLiteral(
                           "The script \"throw new Error('no chart today')\" failed: Error: no chart today"));
    ExpectMessageImage({Page("/scheme.html"), "/js=Promise.reject(new TypeError('late'))"},
                       QStringLiteral("The script \"Promise.reject(new TypeError('late'))\" failed: TypeError: late"));
}

// A script (or the page) that takes the top frame to a new document while
// the page is prepared fails the capture at once: the styles, the script
// and the waits were for the document that went. Without "/ti" too.
TEST_F(PixcliSteering, ScriptThatNavigatesAwayFailsAtOnce)
{
    server_.Serve("/elsewhere.html", "<p>elsewhere</p>");
    // One script goes to another page and the other loads the same page again, which makes a new
    // document too although the address stays the same.
    for (const char* script : {"/js=location.href = '/elsewhere.html'", "/js=location.reload()"}) {
        // "p" matches in the page that went as well as in "/elsewhere.html", so a capture that
        // carried on would find its element and succeed wrongly. "#never" matches in neither and
        // would sit out its whole wait.
        for (const QStringList& waits :
             {QStringList{}, QStringList{"/delay=500"}, QStringList{"/el=p"}, QStringList{"/waitfor=#never"}}) {
            SCOPED_TRACE(std::string(script) + " " + waits.join(' ').toStdString());
            QElapsedTimer clock;
            clock.start();
            ExpectMessageImage(QStringList{Page("/scheme.html"), QString::fromLatin1(script)} + waits,
                               QStringLiteral("The page navigated away while it was prepared."));
            // Below the 30 seconds of a wait's own limit, so a run that noticed the navigation
            // only when its wait gave up would fail.
            EXPECT_LT(clock.elapsed(), 20000);
        }
    }
}

// ---------------------------------------------------------------- element

TEST_F(PixcliSteering, ElementTallerThanTheScreenAndBelowItIsCapturedWhole)
{
    // The single blue and green rows mark the element's edges: rows 0 and 1999 have to show them
    // and rows 1 and 1998 must be red already, so a cut that is off by one row at either end is
    // noticed.
    const QImage chart = Capture({Page("/chart.html"), "/el=#chart"});
    ASSERT_EQ(chart.size(), QSize(300, 2000));
    ExpectPixel(chart, {150, 0}, kBlue);
    ExpectPixel(chart, {150, 1}, kRed);
    ExpectPixel(chart, {150, 1998}, kRed);
    ExpectPixel(chart, {150, 1999}, kGreen);

    const QImage padded = Capture({Page("/chart.html"), "/el=#chart", "/pad=20"});
    // 20 pixels on every side: 300 + 40 = 340 and 2000 + 40 = 2040. The chart's first row moves to
    // 20 and its last to 20 + 1999 = 2019.
    ASSERT_EQ(padded.size(), QSize(340, 2040));
    ExpectPixel(padded, {10, 10}, kWhite);
    ExpectPixel(padded, {170, 20}, kBlue);
    ExpectPixel(padded, {170, 2019}, kGreen);
    ExpectPixel(padded, {170, 2030}, kWhite);

    // The padding stops at the page's edge: 5 pixels above and left.
    const QImage corner = Capture({Page("/chart.html"), "/el=#corner", "/pad=20"});
    // The element starts at (5, 5) and measures 50 x 60, so the width is 5 + 50 + 20 = 75 and the
    // height 5 + 60 + 20 = 85. Its last pixel is (54, 64), and (74, 84) is the last one of the
    // padding.
    ASSERT_EQ(corner.size(), QSize(75, 85));
    ExpectPixel(corner, {0, 0}, kWhite);
    ExpectPixel(corner, {5, 5}, kGreen);
    ExpectPixel(corner, {54, 64}, kGreen);
    ExpectPixel(corner, {74, 84}, kWhite);
}

TEST_F(PixcliSteering, ElementThatIsMissingOrEmptyFailsTheRun)
{
    // Two different failures: no element at all, and one that exists but has a width of 0. Its
    // height of 10 does not help, as one side of zero length already leaves nothing to capture.
    ExpectMessageImage({Page("/chart.html"), "/el=#nothing"}, QStringLiteral("No element matches \"#nothing\""));
    ExpectMessageImage({Page("/chart.html"), "/el=#empty"},
                       QStringLiteral("The element matching \"#empty\" has an empty box"));
}

// ---------------------------------------------------------------- scale

TEST_F(PixcliSteering, ScaleTwoDoublesEverySizeAndEveryLine)
{
    const QImage custom = Capture({Page("/line.html"), "/iw=300", "/ih=120", "/scale=2"});
    // "/iw" and "/ih" count CSS pixels, so 300 x 120 at a scale of 2 gives 600 x 240. The line at
    // y = 50 then fills rows 100 and 101, and the rows on both sides have to be white: it is drawn
    // sharply at the new scale and not stretched.
    ASSERT_EQ(custom.size(), QSize(600, 240));
    for (const int row : {98, 99, 102, 103})
        ExpectPixel(custom, {300, row}, kWhite);
    for (const int row : {100, 101})
        ExpectPixel(custom, {300, row}, kBlack);

    const QImage single = Capture({Page("/banner.html")});
    const QImage doubled = Capture({Page("/banner.html"), "/scale=2"});
    ASSERT_EQ(doubled.size(), single.size() * 2);
    // The border between banner and content moves from 1000 to 2000, so row 1999 is the last red
    // one.
    ExpectPixel(doubled, {20, 1999}, kRed);
    ExpectPixel(doubled, {20, 2000}, kBlue);

    // A scale need not be whole: 50 x 60 times 1.5 is 75 x 90.
    const QImage element = Capture({Page("/chart.html"), "/el=#corner", "/scale=1.5"});
    EXPECT_EQ(element.size(), QSize(75, 90));
}

// ---------------------------------------------------------------- requests

TEST_F(PixcliSteering, RequestsCarryTheHeadersCookiesAndUserAgent)
{
    // The image makes the engine send a second request, which shows that headers and cookies go
    // with the page's resources and not just with the page.
    server_.Serve(QStringLiteral("/asked.html"),
                  "<!doctype html><body style='margin:0'><img src='/pixel.png' width=60 height=60>");
    server_.Serve(QStringLiteral("/pixel.png"), RedPixelPng(), "image/png");
    QFile jar(Out(QStringLiteral("cookies.txt")));
    ASSERT_TRUE(jar.open(QIODevice::WriteOnly));
    // The fields are separated by tabs, the fifth being the expiry in seconds, where 0 marks a
    // session cookie. A line that starts with "#HttpOnly_" is a cookie and not a comment. The
    // cookie "expired" ran out long ago, and the last line has no fields; neither may be sent or
    // fail the run.
    jar.write("# Netscape HTTP Cookie File\n"
              "127.0.0.1\tFALSE\t/\tFALSE\t0\tfromfile\tyes\n"
              "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tsession\tabc123\n"
              "127.0.0.1\tFALSE\t/\tFALSE\t1000\texpired\told\n"
              "not a cookie line\n");
    // Writes the buffered lines to disk before Pixcli, another process, reads the file.
    jar.close();
    // "/header" and "/cookie" may be repeated, one "/cookie" may hold several pairs, and they add
    // to the cookies of the file.
    Capture({Page("/asked.html"), "/iw=100", "/ih=100", "/header=X-Team: pictures", "/header=X-Run: 7",
             "/cookie=a=1; b=two", "/cookie=c=3", QStringLiteral("/cookies=") + jar.fileName(),
             "/ua=PixTest/2.0 (steering)"});
    for (const char* path : {"/asked.html", "/pixel.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(server_.Header(QLatin1String(path), "X-Team"), "pictures");
        EXPECT_EQ(server_.Header(QLatin1String(path), "X-Run"), "7");
        EXPECT_EQ(server_.Header(QLatin1String(path), "User-Agent"), "PixTest/2.0 (steering)");
        QList<QByteArray> cookies = server_.Header(QLatin1String(path), "Cookie").split(';');
        // Splitting "a=1; b=two" at the semicolons leaves a blank before the second pair, which
        // would upset the sorting and the comparison.
        for (QByteArray& cookie : cookies)
            cookie = cookie.trimmed();
        // The order of the cookies in the header is not part of what is tested. Comparing the
        // whole sorted list also shows that no other cookie was sent.
        std::sort(cookies.begin(), cookies.end());
        EXPECT_EQ(cookies.join(' '), "a=1 b=two c=3 fromfile=yes session=abc123");
    }
}

// The counterpart of the test above: it shows that the values found there come from the options,
// and that the user agent is otherwise the engine's own.
TEST_F(PixcliSteering, WithoutTheOptionsRequestsCarryNothingExtra)
{
    Capture({Page("/scheme.html"), "/iw=100", "/ih=100"});
    EXPECT_EQ(server_.Header(QStringLiteral("/scheme.html"), "Cookie"), QByteArray());
    EXPECT_EQ(server_.Header(QStringLiteral("/scheme.html"), "X-Team"), QByteArray());
    EXPECT_TRUE(server_.Header(QStringLiteral("/scheme.html"), "User-Agent").contains("Chrome/"));
}

TEST_F(PixcliSteering, CookiesFileThatCannotBeUsedFailsTheRun)
{
    QFile empty(Out(QStringLiteral("empty.txt")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // A comment, a blank line and a line without fields: the file can be read but yields no
    // cookie, which is an error of its own, apart from that of a file that does not exist.
    empty.write("# Netscape HTTP Cookie File\n\nnothing here\n");
    empty.close();
    const QString missing = Out(QStringLiteral("missing.txt"));
    ExpectMessageImage(
        {Page("/scheme.html"), QStringLiteral("/cookies=") + empty.fileName()},
        QStringLiteral("The cookies file \"%1\" holds no cookie in the Netscape format").arg(empty.fileName()));
    ExpectMessageImage(
        {Page("/scheme.html"), QStringLiteral("/cookies=") + missing},
        QStringLiteral("The cookies file \"%1\" cannot be read: No such file or directory").arg(missing));
    // Both runs have to fail over the file before the page is asked for, not load it without the
    // cookies.
    EXPECT_EQ(server_.RequestCount(QStringLiteral("/scheme.html")), 0);
}

TEST_F(PixcliSteering, LoginIsAnsweredOnceAndAWrongPasswordFailsWithTheStatus)
{
    // The password holds a colon and blanks: the user name ends at the first colon, and everything
    // after it belongs to the password.
    server_.ServeWithLogin(QStringLiteral("/private.html"), "<!doctype html><body style='margin:0;background:#00f'>",
                           "ann", "pass: with blanks");
    const QImage picture = Capture({Page("/private.html"), "/iw=100", "/ih=100", "/auth=ann:pass: with blanks"});
    ExpectPixel(picture, {50, 50}, kBlue);
    EXPECT_EQ(server_.Header(QStringLiteral("/private.html"), "Authorization"),
              "Basic " + QByteArray("ann:pass: with blanks").toBase64());

    const QString address = server_.Url(QStringLiteral("/private.html"));
    // The server refuses these credentials, and the run has to end with that status instead of
    // answering the same challenge again and again.
    ExpectMessageImage({Page("/private.html"), "/auth=ann:wrong"},
                       QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: 401.").arg(address));
    // The credentials are written nowhere.
    for (const QString& file : OutFiles()) {
        QFile written(Out(file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_FALSE(written.readAll().contains("wrong")) << file.toStdString();
    }
}

// ---------------------------------------------------------------- list and remote

TEST_F(PixcliSteering, ListLinesSteerTheirOwnPages)
{
    // Each line carries its own options. The "/i=" arguments are put in quotes so that a blank in
    // the folder's path does not split them.
    const QString list = WriteListFile(dir_.path(),
                                       {Page("/banner.html") + " /hide=#consent \"/i=" + Out("hidden.png") + "\"",
                                        Page("/banner.html") + " /remove=#consent \"/i=" + Out("removed.png") + "\"",
                                        Page("/banner.html") + " /hide=#a[ \"/i=" + Out("bad.png") + "\""});
    const PixcliOutcome run = Run({QStringLiteral("/l=") + list, "/j=2"});
    // One failed line is enough for exit code 1, though the other two are captured. A bad selector
    // in a list fails its own line, where a single run would end with 2.
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    // Asserted because std::map::at throws for a missing key. The reports are keyed by line
    // number, starting at 1.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "captured");
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "captured");
    EXPECT_EQ(reports.at(3).value("outcome").toString(), "failed");
    EXPECT_EQ(reports.at(3).value("error").toString(), "\"#a[\" is not a valid CSS selector!");
    // The lines share one page and run two at a time; the heights of 2500 and 1500 show that
    // neither line's styles reached the other's picture.
    EXPECT_EQ(DecodeIndependently(Out("hidden.png")).height(), 2500);
    EXPECT_EQ(DecodeIndependently(Out("removed.png")).height(), 1500);
    EXPECT_FALSE(QFile::exists(Out("bad.png")));
}

TEST_F(PixcliSteering, RemoteEngineIsSteeredTheSameWay)
{
    RemoteEngine engine;
    // Start returns the reason for a failure; an empty string means that the engine is running.
    const QString why = engine.Start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const QImage chart = Capture({Page("/chart.html"), "/el=#chart", "/header=X-Team: remote", "/scale=2",
                                  QStringLiteral("/cdp=") + engine.HttpEndpoint()});
    // The 300 x 2000 chart at a scale of 2. Its blue top row now covers rows 0 and 1, red starts
    // at row 2, and the green bottom row covers 3998 and 3999.
    ASSERT_EQ(chart.size(), QSize(600, 4000));
    ExpectPixel(chart, {300, 1}, kBlue);
    ExpectPixel(chart, {300, 2}, kRed);
    ExpectPixel(chart, {300, 3998}, kGreen);
    EXPECT_EQ(server_.Header(QStringLiteral("/chart.html"), "X-Team"), "remote");
    EXPECT_EQ(childGroupsSeen_, 0);
}

}  // namespace
