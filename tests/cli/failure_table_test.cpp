#include "failure_table.h"

#include "exit_code.h"
#include "frontend/failure_texts.h"

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

// How Pixcli shows each kind of failure, seen from outside: a run that fails
// that way, its exit code, what it says on the terminal (a box's text comes
// with its caption, "Error: "), and whether a message image stands in for
// the page. The kinds that need a dying engine, a missing one or a signal
// are shown in engine_failure_test.cpp, failed_run_test.cpp and
// signal_test.cpp.

namespace {

using K = TFailureKind;
using S = TFailureShown;

// Where the message image goes, if anywhere.
enum class Image { None, Page, Thumbnail };

struct ShownCase {
    const char* name;
    TFailureKind kind;
    bool silent;  // "/s"
    // The run's arguments besides "/s" ("/i=page.png" unless they name their
    // own image file), and the terminal's
    // text expected; the page's server is set up here.
    std::function<QStringList(TestHttpServer&, const QString& out, QString& err)> setUp;
    int exitCode;
    Image image;
};

void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliFailureShown : public PixcliEndToEnd, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(PixcliFailureShown, AsTheTableSays)
{
    const ShownCase& c = GetParam();
    QString err;
    const QString file = Out(QStringLiteral("page.png"));
    QStringList arguments = c.setUp(server_, QFileInfo(file).path(), err);
    if (arguments.filter(QRegularExpression(QStringLiteral("^/i="))).isEmpty())
        arguments << QStringLiteral("/i=") + file;
    if (c.silent)
        arguments << QStringLiteral("/s");
    const PixcliOutcome run = Run(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, err);
    // The row that gives this behaviour.
    const TFailureRow& row = PixcliFailureRow(c.kind);
    EXPECT_EQ(row.exitCode, c.exitCode);
    const TFailureShown shown = c.silent ? row.suppressed : row.shown;
    const bool messageImage = shown == S::MessageImage || shown == S::MessageImageBeforeOutput
                              || shown == S::MessageImageWithoutTimeLimit;
    EXPECT_EQ(messageImage, c.image != Image::None);
    switch (c.image) {
    case Image::None:
        EXPECT_EQ(OutFiles(), QStringList());
        break;
    case Image::Page:
        // The terminal's line is the picture's text.
        ASSERT_EQ(OutFiles(), QStringList{QStringLiteral("page.png")});
        EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(err.mid(8).chopped(1)), 0);
        break;
    case Image::Thumbnail:
        // The page's file cannot be written; the message goes into the thumbnail.
        ASSERT_EQ(OutFiles(), QStringList{QStringLiteral("thumb.png")});
        EXPECT_EQ(DecodeIndependently(Out(QStringLiteral("thumb.png"))).size(), QSize(192, 108));
        break;
    }
}

QStringList PageOf(TestHttpServer& server)
{
    server.Serve(QStringLiteral("/page.html"), "<!doctype html><p>A page.</p>");
    return {QStringLiteral("/u=") + server.Url(QStringLiteral("/page.html"))};
}

QStringList IntoAMissingFolder(TestHttpServer& server, const QString& out, QString& err)
{
    const QString file = out + QStringLiteral("/missing/page.png");
    err = QStringLiteral("Pixcli: Cannot create file \"%1\". No such file or directory.\n").arg(file);
    return PageOf(server) + QStringList{QStringLiteral("/i=") + file};
}

// A page whose own script takes its document element away before it is
// measured: nothing is left to draw.
QStringList WithoutADocument(TestHttpServer& server, QString& err)
{
    server.Serve(QStringLiteral("/bare.html"),
                 "<!doctype html><p>A page.</p><script>document.documentElement.remove()</script>");
    const QString url = server.Url(QStringLiteral("/bare.html"));
    err = QStringLiteral("Pixcli: Unable to capture \"%1\"! The page has no document to draw.\n").arg(url);
    return {QStringLiteral("/u=") + url};
}

QStringList WithoutTheElement(TestHttpServer& server, const QString&, QString& err)
{
    err = QStringLiteral("Pixcli: No element matches \"#missing\"\n");
    return PageOf(server) + QStringList{QStringLiteral("/el=#missing")};
}

// A thumbnail 1 pixel wide of a picture twenty times wider than tall has no
// row: the output stage fails before any file is written.
QStringList WithAThumbnailOfNoRow(TestHttpServer& server, const QString& out, QString& err)
{
    err = QStringLiteral("Pixcli: Cannot create a thumbnail of 1 x 0 pixels: a size must be at least 1 pixel.\n");
    return PageOf(server)
           + QStringList{QStringLiteral("/iw=2000"), QStringLiteral("/ih=100"),
                         QStringLiteral("/t=") + out + QStringLiteral("/thumb.png"), QStringLiteral("/w=1")};
}

const QString kClosed = QStringLiteral("http://127.0.0.1:%1/page.html");

INSTANTIATE_TEST_SUITE_P(
    Kinds, PixcliFailureShown,
    ::testing::Values(
        ShownCase{"NavigationIsAMessageImage", K::Navigation, false,
                  [](TestHttpServer&, const QString&, QString& err) {
                      const QString url = kClosed.arg(TestHttpServer::ClosedPort());
                      err = QStringLiteral("Pixcli: Unable to retrieve data from \"%1\"! Error Code: -102.\n").arg(url);
                      return QStringList{QStringLiteral("/u=") + url};
                  },
                  kExitRunFailed, Image::Page},
        ShownCase{"TimeLimitIsAMessageImage", K::TimeLimit, false,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      server.Hang(QStringLiteral("/never.html"));
                      err = QStringLiteral("Pixcli: Timeout!\n");
                      return QStringList{QStringLiteral("/u=") + server.Url(QStringLiteral("/never.html")),
                                         QStringLiteral("/ti=1")};
                  },
                  kExitRunFailed, Image::Page},
        // Without a time limit, a page with nothing to draw is a message
        // image; with one, the run waits for it and the limit ends the run.
        ShownCase{"NoDocumentWithoutTimeLimitIsAMessageImage", K::NoDocument, false,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      return WithoutADocument(server, err) + QStringList{QStringLiteral("/ti=0")};
                  },
                  kExitRunFailed, Image::Page},
        ShownCase{"NoDocumentWithTimeLimitEndsByIt", K::NoDocument, false,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      QStringList arguments = WithoutADocument(server, err) + QStringList{QStringLiteral("/ti=1")};
                      err = QStringLiteral("Pixcli: Timeout!\n");
                      return arguments;
                  },
                  kExitRunFailed, Image::Page},
        // Before the output stage, a page that cannot be captured is a
        // message image, "/s" or not.
        ShownCase{"CaptureIsAMessageImage", K::Capture, false, WithoutTheElement, kExitRunFailed, Image::Page},
        ShownCase{"CaptureWithSIsAMessageImage", K::Capture, true, WithoutTheElement, kExitRunFailed, Image::Page},
        ShownCase{"SizeCheckIsAnErrorBox", K::SizeCheck, false,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      err = QStringLiteral("Pixcli: Error: ") + SizeCheckBoxText() + u'\n';
                      return PageOf(server) + QStringList{QStringLiteral("/iw=50"), QStringLiteral("/ih=50")};
                  },
                  kExitRunFailed, Image::None},
        ShownCase{"SizeCheckWithSIsAMessageImage", K::SizeCheck, true,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      err = QStringLiteral("Pixcli: Unable to determine Page width and height!\n");
                      return PageOf(server) + QStringList{QStringLiteral("/iw=50"), QStringLiteral("/ih=50")};
                  },
                  kExitRunFailed, Image::Page},
        ShownCase{"UnsupportedExtensionIsAMessageImageInTheThumbnail", K::UnsupportedExtension, false,
                  [](TestHttpServer& server, const QString& out, QString& err) {
                      err = QStringLiteral("Pixcli: Unsupported file extention!\n");
                      return PageOf(server)
                             + QStringList{QStringLiteral("/i=") + out + QStringLiteral("/page.xyz"),
                                           QStringLiteral("/t=") + out + QStringLiteral("/thumb.png"),
                                           QStringLiteral("/w=192")};
                  },
                  kExitRunFailed, Image::Thumbnail},
        // A failure box, and with "/s" one line: the same text on the terminal.
        ShownCase{"WriteIsAFailureBox", K::Write, false, IntoAMissingFolder, kExitRunFailed, Image::None},
        ShownCase{"WriteWithSIsOneLine", K::Write, true, IntoAMissingFolder, kExitRunFailed, Image::None},
        // A failed step of the output stage is a failure box, "/s" or not,
        // and no message image: the stage is not run again.
        ShownCase{"OutputIsAFailureBox", K::Output, false, WithAThumbnailOfNoRow, kExitRunFailed, Image::None},
        ShownCase{"OutputWithSIsAFailureBox", K::Output, true, WithAThumbnailOfNoRow, kExitRunFailed, Image::None},
        ShownCase{"RequestIsAnErrorBoxOfAnUnusableCommandLine", K::Request, false,
                  [](TestHttpServer& server, const QString&, QString& err) {
                      err = QStringLiteral("Pixcli: Error: \":nope(\" is not a valid CSS selector!\n");
                      return PageOf(server) + QStringList{QStringLiteral("/waitfor=:nope(")};
                  },
                  kExitUnusableCommandLine, Image::None}),
    [](const ::testing::TestParamInfo<ShownCase>& param) { return std::string(param.param.name); });

TEST(PixcliFailureTable, TextsOfTheNavigationErrorAndTheSizeCheck)
{
    const TCaptureFailure navigation{K::Navigation, QString(), QStringLiteral("http://127.0.0.1:1/x"), -102};
    EXPECT_EQ(PixcliFailureText(navigation, S::MessageImage),
              QStringLiteral("Unable to retrieve data from \"http://127.0.0.1:1/x\"! Error Code: -102."));

    const TCaptureFailure tooSmall{K::SizeCheck, QStringLiteral("Unable to determine Page width and height!"), {}, 0};
    EXPECT_EQ(PixcliFailureText(tooSmall, S::ErrorBox), SizeCheckBoxText());
    EXPECT_EQ(PixcliFailureText(tooSmall, S::MessageImage), tooSmall.Text);

    const TCaptureFailure write{K::Write, QStringLiteral("Cannot create file /x/y.png"), {}, 0};
    EXPECT_EQ(PixcliFailureText(write, S::ErrorLine), write.Text);
}

}  // namespace
