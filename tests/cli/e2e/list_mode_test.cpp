// Pixcli's list mode: many pages in one run, several at once on one engine,
// each a whole run of its own, reported line by line on standard output.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

#include <csignal>

#include "browser/engine/process_table.h"
#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

class PixcliListMode : public PixcliEndToEnd {
protected:
    QString WriteList(const QStringList& lines) { return WriteListFile(dir_.path(), lines); }
    static std::map<int, QJsonObject> Reports(const PixcliOutcome& run) { return ListReports(run); }

    static void ExpectFilled(const QString& file, const QSize& size, QColor colour)
    {
        SCOPED_TRACE(file.toStdString());
        const QImage picture = DecodeIndependently(file);
        ASSERT_EQ(picture.size(), size);
        for (const QPoint point :
             {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 3, size.height() / 2)})
            EXPECT_TRUE(Near(picture.pixelColor(point), colour))
                << point.x() << "," << point.y() << " is " << picture.pixelColor(point).name().toStdString();
    }
};

QByteArray FilledPage(const char* colour, int height = 0)
{
    QByteArray page = "<!doctype html><body style='margin:0;background:" + QByteArray(colour) + "'>";
    if (height > 0)
        page += "<div style='height:" + QByteArray::number(height) + "px'></div>";
    return page;
}

// What a page keeps (a cookie, a stored value) and what it saw of an earlier
// page's, told to the server before it keeps its own.
const QByteArray kKeepingPage = "<!doctype html><body style='margin:0;background:#ffffff'><script>"
                                "const seen = 'c=' + document.cookie + '&s=' + (localStorage.getItem('who') || '');"
                                "document.cookie = 'who=' + location.search.slice(1) + '; max-age=3600';"
                                "localStorage.setItem('who', location.search);"
                                "new Image().src = '/seen?' + seen;"
                                "</script>";

// A dozen pages with failures mixed in: every good picture right, every
// failure its message image and its report, one failed page never stopping
// another, and exit code 1. The command line's options are every line's
// defaults, and a line's own win.
TEST_F(PixcliListMode, DozenPagesWithFailuresMixedIn)
{
    server_.Serve("/red.html", FilledPage("#ff0000"));
    server_.Serve("/blue.html", FilledPage("#0000ff"));
    server_.Serve("/green.html", FilledPage("#00ff00"));
    server_.Serve("/tall.html", FilledPage("#ffff00", 3000));
    server_.Serve("/gone.html", "<p>gone</p>", "text/html", 404);
    server_.Serve("/keep", kKeepingPage);
    server_.Serve("/seen", "");
    server_.Hang("/hang.html");
    const QString closed = QStringLiteral("http://127.0.0.1:%1/page.html").arg(TestHttpServer::ClosedPort());
    const QString out = Out(QString());

    const QString list = WriteList({
        "/u=" + server_.Url("/red.html") + " /i=" + out + "red.png",
        "/u=" + server_.Url("/blue.html") + " /i=" + out + "blue.bmp /t=" + out + "blue_t.png /w=96",
        "",
        "/u=" + server_.Url("/gone.html") + " /i=" + out + "gone.png",
        "/u=" + server_.Url("/keep?1") + " /i=" + out + "keep1.png",
        "/u=" + closed + " /i=" + out + "closed.png /bc=black",
        "/u=" + server_.Url("/hang.html") + " /i=" + out + "hang.png /ti=3",
        "/u=" + server_.Url("/green.html") + " \"/i=" + out + "green page.png\" /cf=300",
        "/u=" + server_.Url("/red.html") + " /i=" + out + "page.xyz /t=" + out + "xyz_t.png /w=192",
        "/u=" + server_.Url("/red.html") + " /i=" + out + "bad.png /w=abc",
        "/u=" + server_.Url("/keep?2") + " /i=" + out + "keep2.png",
        "/u=" + server_.Url("/tall.html") + " /i=" + out + "tall.png",
        "/u=" + server_.Url("/blue.html") + " /i=" + out + "red.png",
        "/u=" + server_.Url("/keep?3") + " /i=" + out + "keep3.png",
    });
    const PixcliOutcome run = Run({"/l=" + list, "/j=3", "/bc=yellow", "/fc=blue", "/ti=120"});
    EXPECT_EQ(run.exitCode, 1);

    const std::map<int, QJsonObject> reports = Reports(run);
    ASSERT_EQ(reports.size(), 13u) << run.out.toStdString();
    EXPECT_EQ(reports.count(3), 0u) << "a blank line is no page";
    const auto outcome = [&](int line) { return reports.at(line).value("outcome").toString(); };
    const auto error = [&](int line) { return reports.at(line).value("error").toString(); };
    for (const int line : {1, 2, 5, 8, 11, 12, 14}) {
        EXPECT_EQ(outcome(line), "captured") << "line " << line << ": " << error(line).toStdString();
        EXPECT_TRUE(reports.at(line).value("error").isNull());
    }
    for (const int line : {4, 6, 7, 9})
        EXPECT_EQ(outcome(line), "failed") << "line " << line;
    for (const int line : {10, 13})
        EXPECT_EQ(outcome(line), "unusable") << "line " << line;

    // What a report tells.
    const QJsonObject& blue = reports.at(2);
    EXPECT_EQ(blue.value("address").toString(), server_.Url("/blue.html"));
    EXPECT_EQ(blue.value("image").toString(), out + "blue.bmp");
    EXPECT_EQ(blue.value("thumbnail").toString(), out + "blue_t.png");
    EXPECT_GT(blue.value("ms").toInteger(), 0);
    EXPECT_TRUE(reports.at(1).value("thumbnail").isNull());
    EXPECT_EQ(reports.at(8).value("image").toString(), out + "green page.png");

    // Every good picture right.
    ExpectFilled(out + "red.png", {1920, 1080}, Qt::red);
    ExpectFilled(out + "blue.bmp", {1920, 1080}, Qt::blue);
    ExpectFilled(out + "blue_t.png", {96, 54}, Qt::blue);
    ExpectFilled(out + "green page.png", {1920, 300}, Qt::green);
    ExpectFilled(out + "tall.png", {1920, 3000}, Qt::yellow);

    // Every failure its message image, in the defaults' colours unless its
    // line says otherwise, and its line on standard error.
    const QString goneText =
        QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: 404.").arg(server_.Url("/gone.html"));
    const QString closedText = QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: -102.").arg(closed);
    const int yellow = 65535;
    const int blueColour = 16711680;
    EXPECT_EQ(error(4), goneText);
    EXPECT_SAME_PIXELS(DecodeIndependently(out + "gone.png"), ExpectedMessageImage(goneText, yellow, blueColour), 0);
    EXPECT_EQ(error(6), closedText);
    EXPECT_SAME_PIXELS(DecodeIndependently(out + "closed.png"), ExpectedMessageImage(closedText, 0, blueColour), 0);
    EXPECT_EQ(error(7), "Timeout!");
    EXPECT_SAME_PIXELS(DecodeIndependently(out + "hang.png"), ExpectedMessageImage("Timeout!", yellow, blueColour), 0);
    EXPECT_EQ(error(9), "Unsupported file extention!");
    EXPECT_EQ(Identify(out + "xyz_t.png"), "PNG 192x108");
    EXPECT_FALSE(QFile::exists(out + "page.xyz"));
    EXPECT_EQ(error(10), "Thumbnail width is not an integer value!");
    EXPECT_FALSE(QFile::exists(out + "bad.png"));
    EXPECT_EQ(error(13), QStringLiteral("The file \"%1red.png\" is written by line 1 already!").arg(out));
    for (const int line : {4, 6, 7, 9, 10, 13}) {
        EXPECT_TRUE(run.err.contains(QStringLiteral("Pixcli: line %1: %2\n").arg(line).arg(error(line))))
            << run.err.toStdString();
    }

    // No page saw what another kept.
    EXPECT_EQ(server_.RequestCount("/seen"), 3);
    for (const QString& request : server_.Requests())
        if (request.startsWith("/seen")) {
            EXPECT_EQ(request, "/seen?c=&s=");
        }
}

// A list on standard input, every page captured: exit code 0, and nothing
// but the reports on standard output and nothing at all on standard error
// (it is no terminal, so no progress line).
TEST_F(PixcliListMode, ListOnStandardInput)
{
    server_.Serve("/red.html", FilledPage("#ff0000"));
    server_.Serve("/blue.html", FilledPage("#0000ff"));
    const QString list = WriteList({"/u=" + server_.Url("/red.html") + " /i=" + Out("red.png"),
                                    "\t/u=" + server_.Url("/blue.html") + " /i=" + Out("blue.png")});
    launcher_ = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$LIST\""};
    environment_.insert("LIST", list);
    const PixcliOutcome run = Run({"/l=-", "/j=1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    const std::map<int, QJsonObject> reports = Reports(run);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "captured");
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "captured");
    ExpectFilled(Out("red.png"), {1920, 1080}, Qt::red);
    ExpectFilled(Out("blue.png"), {1920, 1080}, Qt::blue);
}

// The engine dies under a page: that page ends as a navigation error, and
// the pages after it are captured on a new engine.
TEST_F(PixcliListMode, EngineThatDiesIsReplacedForTheRemainingPages)
{
    server_.Hang("/hang.html");
    server_.Serve("/red.html", FilledPage("#ff0000"));
    const QString list = WriteList({"/u=" + server_.Url("/hang.html") + " /i=" + Out("hang.png"),
                                    "/u=" + server_.Url("/red.html") + " /i=" + Out("red.png")});
    RunOptions options;
    bool killed = false;
    options.tick = [&](qint64 pid) {
        if (killed || server_.RequestCount("/hang.html") == 0)
            return;
        for (const ProcessEntry& entry : ProcessTable())
            if (entry.parent == pid && entry.group == entry.pid)
                ::kill(pid_t(-entry.group), SIGKILL);
        killed = true;
    };
    const PixcliOutcome run = Run({"/l=" + list, "/j=1", "/ti=120"}, options);
    ASSERT_TRUE(killed);
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = Reports(run);
    ASSERT_EQ(reports.size(), 2u) << run.out.toStdString();
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "failed");
    // The engine is at fault, not the page: the text names the engine.
    EXPECT_TRUE(reports.at(1).value("error").toString().startsWith("The web engine ended unexpectedly while loading"))
        << reports.at(1).value("error").toString().toStdString();
    EXPECT_TRUE(QFile::exists(Out("hang.png")));
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "captured");
    ExpectFilled(Out("red.png"), {1920, 1080}, Qt::red);
}

// A command line that cannot run a list ends at once with exit code 2, its
// reason on standard error, and nothing loaded or written.
TEST_F(PixcliListMode, UnusableCommandLineEndsWithExitCode2)
{
    server_.Serve("/red.html", FilledPage("#ff0000"));
    const QString list = WriteList({"/u=" + server_.Url("/red.html") + " /i=" + Out("red.png")});
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"/l=" + list, "/j=0"}, "Pages at once \"/j\" must be a whole number from 1 to 64!"},
        {{"/l=" + list, "/j=abc"}, "Pages at once \"/j\" must be a whole number from 1 to 64!"},
        {{"/l=" + list + ".missing"}, "Cannot read the list \"" + list + ".missing\": No such file or directory"},
        {{"/l=" + dir_.path()}, "Cannot read the list \"" + dir_.path() + "\": Is a directory"},
        {{"/l=" + list, "/w=abc"}, "Thumbnail width is not an integer value!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const PixcliOutcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, "Pixcli: " + c.message + "\n");
        EXPECT_TRUE(OutFiles().isEmpty());
    }
    EXPECT_TRUE(server_.Requests().isEmpty());
}

}  // namespace
