// Pixcli runs that fail: what they leave on disk and on the terminal, and
// their exit code. An unattended run that fails leaves a message image where
// it can.

#include <gtest/gtest.h>

#include <functional>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// A thumbnail of a message image on the 1920 x 1080 screen: the background
// at the edges and, in its middle, a band of darker pixels: the text.
void ExpectScaledMessage(const QImage& thumb, const QSize& size)
{
    ASSERT_EQ(thumb.size(), size);
    const QRect ink = InkBounds(thumb, kWhite, 16);
    ASSERT_FALSE(ink.isEmpty()) << "no text in the thumbnail";
    EXPECT_NEAR(ink.center().x(), size.width() / 2, size.width() / 20 + 1);
    EXPECT_NEAR(ink.center().y(), size.height() / 2, size.height() / 10 + 1);
    EXPECT_LT(ink.height(), size.height() / 4);
}

// ------------------------------------------------------ navigation errors

struct NavigationCase {
    const char* name;
    // Sets up the server; returns the address to load and fills the URL and
    // code the message must name.
    std::function<QString(TestHttpServer&, QString& url, int& code)> setUp;
};

void PrintTo(const NavigationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliNavigationError : public PixcliEndToEnd, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(PixcliNavigationError, MessageImageNamesTheUrlAndTheCode)
{
    QString url;
    int code = 0;
    const QString address = GetParam().setUp(server_, url, code);
    const QString file = Out(QStringLiteral("error.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file});
    const QString text = QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: %2.").arg(url).arg(code);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    // The picture's text is also the run's one line on standard error.
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("error.png")});
    EXPECT_EQ(Identify(file), QStringLiteral("PNG 1920x1080"));
    // Pixel for pixel the text with this URL and this code, nothing else.
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixcliNavigationError,
    ::testing::Values(
        NavigationCase{"PageAnswers404",
                       [](TestHttpServer& server, QString& url, int& code) {
                           server.Serve(QStringLiteral("/gone.html"), "<p>gone</p>", "text/html", 404);
                           url = server.Url(QStringLiteral("/gone.html"));
                           code = 404;
                           return url;
                       }},
        NavigationCase{"PortIsClosed",
                       [](TestHttpServer&, QString& url, int& code) {
                           url = QStringLiteral("http://127.0.0.1:%1/page.html").arg(TestHttpServer::ClosedPort());
                           code = -102;  // connection refused
                           return url;
                       }},
        NavigationCase{"FrameFails",
                       [](TestHttpServer& server, QString& url, int& code) {
                           // The page itself loads; its frame does not.
                           server.Serve(QStringLiteral("/framed.html"),
                                        "<!doctype html><p>page</p><iframe src='/no-frame.html'></iframe>");
                           url = server.Url(QStringLiteral("/no-frame.html"));
                           code = 404;
                           return server.Url(QStringLiteral("/framed.html"));
                       }}),
    [](const ::testing::TestParamInfo<NavigationCase>& param) { return std::string(param.param.name); });

TEST_F(PixcliEndToEnd, MessageImageIsTheBackgroundWithACentredBlockOfTheFontColour)
{
    const QString file = Out(QStringLiteral("error.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/nothing-here.html")),
                                   QStringLiteral("/i=") + file, QStringLiteral("/bc=black"),
                                   QStringLiteral("/fc=yellow")});
    EXPECT_EQ(run.exitCode, 1);
    const QImage picture = DecodeIndependently(file);
    ASSERT_EQ(picture.size(), QSize(1920, 1080));

    const QRgb black = qRgb(0, 0, 0);
    const QRect block = InkBounds(picture, black);
    ASSERT_FALSE(block.isEmpty()) << "no text";
    // One line of text in the middle: centred both ways, far from the edges.
    EXPECT_NEAR(block.center().x(), 960, 8);
    EXPECT_NEAR(block.center().y(), 540, 30);
    EXPECT_GT(block.left(), 20);
    EXPECT_LT(block.right(), 1900);
    EXPECT_LT(block.height(), 200);
    // Inside the block: black, yellow, and the blends of the two at the
    // letters' edges (red and green alike, no blue); nothing else anywhere.
    int yellow = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (!block.contains(x, y)) {
                ASSERT_EQ(p, black) << "at (" << x << ", " << y << ")";
                continue;
            }
            ASSERT_TRUE(qBlue(p) == 0 && std::abs(qRed(p) - qGreen(p)) <= 2)
                << "at (" << x << ", " << y << "): " << std::hex << p;
            yellow += p == qRgb(255, 255, 0);
        }
    }
    EXPECT_GT(yellow, 2000);
}

// ------------------------------------------------------------ time limit

struct TimeoutCase {
    const char* name;
    std::function<QString(TestHttpServer&)> setUp;
};

void PrintTo(const TimeoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliTimeout : public PixcliEndToEnd, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(PixcliTimeout, TimeoutIsWrittenToTheImageAndScaledToTheThumbnail)
{
    const QString address = GetParam().setUp(server_);
    const QString file = Out(QStringLiteral("page.png"));
    const QString thumb = Out(QStringLiteral("thumb.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file,
                                   QStringLiteral("/t=") + thumb, QStringLiteral("/w=480"), QStringLiteral("/ti=2"),
                                   QStringLiteral("/m")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: Timeout!\n"));
    // The message image goes through the whole output stage, success
    // messages included: they name the file that holds it.
    EXPECT_EQ(run.out, QStringLiteral("Information: Site %1 was successfully saved as %2.\n"
                                      "Information: Web page \"%1\" successfully saved in \"%2\"!\n")
                           .arg(address, file));
    // Not before the limit (however slow the machine, never sooner).
    EXPECT_GE(run.elapsedMs, 2000);
    // The browser ran in a group of its own, checked for leftovers.
    EXPECT_GT(childGroupsSeen_, 0);
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(QStringLiteral("Timeout!")), 0);
    ExpectScaledMessage(DecodeIndependently(thumb), QSize(480, 270));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixcliTimeout,
    ::testing::Values(TimeoutCase{"DocumentNeverAnswers",
                                  [](TestHttpServer& server) {
                                      server.Hang(QStringLiteral("/never.html"));
                                      return server.Url(QStringLiteral("/never.html"));
                                  }},
                      // Its frame completes at once; the page waits for an
                      // image that never comes.
                      TimeoutCase{"FrameCompletesPageNever",
                                  [](TestHttpServer& server) {
                                      server.Serve(QStringLiteral("/quick.html"), "<p>frame</p>");
                                      server.Hang(QStringLiteral("/never.png"));
                                      server.Serve(QStringLiteral("/stuck.html"),
                                                   "<!doctype html><iframe src='/quick.html'></iframe>"
                                                   "<img src='/never.png'>");
                                      return server.Url(QStringLiteral("/stuck.html"));
                                  }}),
    [](const ::testing::TestParamInfo<TimeoutCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------- unsupported extensions

class PixcliUnsupported : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        // Blue all over: a thumbnail of the page would be blue.
        server_.Serve(QStringLiteral("/blue.html"),
                      "<!doctype html><html><body style='margin:0; background:#0000ff'></body></html>");
    }
};

TEST_F(PixcliUnsupported, UnsupportedImageExtensionLeavesTheMessageInTheThumbnail)
{
    const QString thumb = Out(QStringLiteral("thumb.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/blue.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.xyz")),
                                   QStringLiteral("/t=") + thumb, QStringLiteral("/w=192"), QStringLiteral("/iw=600"),
                                   QStringLiteral("/ih=400")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: Unsupported file extention!\n"));
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("thumb.png")});
    // The page's thumbnail would be 192 x 128 and blue; the message image's is
    // 192 x 108, white with the text.
    ExpectScaledMessage(DecodeIndependently(thumb), QSize(192, 108));
}

TEST_F(PixcliUnsupported, UnsupportedThumbnailExtensionLeavesNoFile)
{
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/blue.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.png")),
                                   QStringLiteral("/t=") + Out(QStringLiteral("thumb.xyz")), QStringLiteral("/w=192")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: Unsupported Thumbnail extention!\n"));
    EXPECT_EQ(OutFiles(), QStringList());
}

// ------------------------------------------------ failed writes and sizes

// One line on standard error, the program's name first, naming the file.
void ExpectOneLineNaming(const QString& err, const QString& file)
{
    EXPECT_TRUE(err.startsWith(QStringLiteral("Pixcli: "))) << err.toStdString();
    EXPECT_TRUE(err.contains(file)) << err.toStdString();
    EXPECT_EQ(err.count(u'\n'), 1) << "one failure, one line: " << err.toStdString();
    EXPECT_TRUE(err.endsWith(u'\n')) << err.toStdString();
}

class PixcliFailure : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/page.html"), "<!doctype html><p>A page.</p>");
    }
    QString Page() const { return QStringLiteral("/u=") + server_.Url(QStringLiteral("/page.html")); }
};

TEST_F(PixcliFailure, MissingFolderFailsLoudlyWithoutSAndSilentlyWithS)
{
    const QString file = Out(QStringLiteral("missing/page.png"));
    // "/m" too: no success message follows a failed write.
    const PixcliOutcome loud = Run({Page(), QStringLiteral("/i=") + file, QStringLiteral("/m")});
    EXPECT_EQ(loud.exitCode, 1);
    EXPECT_EQ(loud.out, QString());
    ExpectOneLineNaming(loud.err, file);
    EXPECT_EQ(OutFiles(), QStringList());

    // "/s" silences the box, not the line that says why the run failed.
    const PixcliOutcome quiet = Run({Page(), QStringLiteral("/i=") + file, QStringLiteral("/m"), QStringLiteral("/s")});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, QString());
    EXPECT_EQ(quiet.err, loud.err);
    EXPECT_EQ(OutFiles(), QStringList());

    // A thumbnail that cannot be written ends the run the same way, before
    // the full picture, which is written later, is written at all.
    const PixcliOutcome thumb = Run({Page(), QStringLiteral("/i=") + Out(QStringLiteral("page.png")),
                                     QStringLiteral("/t=") + Out(QStringLiteral("missing/thumb.png")),
                                     QStringLiteral("/w=100"), QStringLiteral("/m"), QStringLiteral("/s")});
    EXPECT_EQ(thumb.exitCode, 1);
    EXPECT_EQ(thumb.out, QString());
    ExpectOneLineNaming(thumb.err, Out(QStringLiteral("missing/thumb.png")));
    EXPECT_EQ(OutFiles(), QStringList());
}

TEST_F(PixcliFailure, TooSmallCustomSizeIsAnErrorWithoutSAndAMessageImageWithS)
{
    const QString file = Out(QStringLiteral("small.png"));
    const QStringList small{Page(), QStringLiteral("/i=") + file, QStringLiteral("/iw=50"), QStringLiteral("/ih=50")};

    const PixcliOutcome loud = Run(small);
    EXPECT_EQ(loud.exitCode, 1);
    EXPECT_EQ(loud.out, QString());
    EXPECT_EQ(loud.err,
              QStringLiteral("Pixcli: Error: Unable to determine Page width and height! Please try to use option "
                             "\"Current Screen Resolution\" or set width and height manually.\n"));
    EXPECT_EQ(OutFiles(), QStringList());

    const PixcliOutcome quiet = Run(small + QStringList{QStringLiteral("/s")});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, QString());
    EXPECT_EQ(quiet.err, QStringLiteral("Pixcli: Unable to determine Page width and height!\n"));
    EXPECT_SAME_PIXELS(DecodeIndependently(file),
                       ExpectedMessageImage(QStringLiteral("Unable to determine Page width and height!")), 0);
}

}  // namespace
