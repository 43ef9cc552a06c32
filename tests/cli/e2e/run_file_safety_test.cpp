// What a careless user or a hostile page could make a run do to files and
// secrets: the files a run writes never destroy what stands at their name
// (a device, a link, the list), the files it reads are read with bounds,
// and no header, cookie or password leaves the address's origin or shows
// in a text.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString& path)
{
    return QString::fromUtf8(Bytes(path)).split(u'\n', Qt::SkipEmptyParts);
}

struct stat StatusOf(const QString& path)
{
    struct stat status {};
    status.st_mode = 0;
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

class PixcliRunFiles : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve("/ok.html", "<body style='margin:0;background:#00ff00'>");
        server_.Serve("/gone.html", "<p>gone</p>", "text/html", 404);
    }

    QString WriteList(const QStringList& lines) { return WriteListFile(dir_.path(), lines); }
    QString Line(const char* path, const QString& image) { return "/u=" + server_.Url(path) + " /i=" + image; }

    // A copy of /dev/null, where the test may make one (as root).
    QString MakeDevice(const QString& name)
    {
        const QString path = Out(name);
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            return {};
        return path;
    }
};

// A device, a link, a FIFO at the name of a run file stays what it was; the
// failed list a run makes is its owner's alone.
TEST_F(PixcliRunFiles, WhatStandsAtARunFilesNameSurvives)
{
    const QString device = MakeDevice("null");
    if (device.isEmpty())
        GTEST_SKIP() << "no device can be made here (not root)";

    // A clean run: the device named by /failed is neither removed nor replaced.
    PixcliOutcome run = Run({"/l=" + WriteList({Line("/ok.html", Out("ok.png"))}), "/failed=" + device});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(S_ISCHR(StatusOf(device).st_mode));

    // A run with failures writes through a link: the link stays, its target
    // holds the list, made owner-only; a picture and a sheet named by links
    // to the device are written into it.
    ASSERT_TRUE(QFile::link(Out("kept-failed.txt"), Out("failed-link.txt")));
    ASSERT_TRUE(QFile::link(device, Out("picture.png")));
    ASSERT_TRUE(QFile::link(device, Out("sheet.html")));
    const mode_t umask = ::umask(022);
    run = Run({"/l=" + WriteList({Line("/gone.html", Out("gone.png")), Line("/ok.html", Out("picture.png"))}),
               "/failed=" + Out("failed-link.txt"), "/report=" + Out("sheet.html")});
    ::umask(umask);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(S_ISLNK(StatusOf(Out("failed-link.txt")).st_mode));
    EXPECT_EQ(Lines(Out("kept-failed.txt")).size(), 1);
    EXPECT_EQ(StatusOf(Out("kept-failed.txt")).st_mode & 0777, mode_t(0600));
    EXPECT_TRUE(S_ISLNK(StatusOf(Out("picture.png")).st_mode));
    EXPECT_TRUE(S_ISLNK(StatusOf(Out("sheet.html")).st_mode));
    EXPECT_TRUE(S_ISCHR(StatusOf(device).st_mode));
    const std::map<int, QJsonObject> reports = ListReports(run);
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "captured");

    // A single run's picture written into the device.
    run = Run({"/u=" + server_.Url("/ok.html"), "/i=" + Out("picture.png")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(S_ISCHR(StatusOf(device).st_mode));
}

// A run file in place of the list or of another run file is refused before
// the first page; a page writing one is unusable.
TEST_F(PixcliRunFiles, RunFilesNeverOverwriteTheRunsOwnFiles)
{
    const QString list = WriteList({Line("/ok.html", Out("ok.png"))});
    const QByteArray listBytes = Bytes(list);
    ASSERT_TRUE(QFile::link(list, Out("list-link.txt")));
    const struct {
        QStringList arguments;
        QString message;
    } refused[] = {
        {{"/l=" + list, "/failed=" + list},
         "Pixcli: The list \"" + list + "\" and the failed list \"" + list
             + "\" are the same file: the run would "
               "overwrite it.\n"},
        {{"/l=" + list, "/report=" + Out("list-link.txt")},
         "Pixcli: The list \"" + list + "\" and the contact sheet \"" + Out("list-link.txt")
             + "\" are the same file: the run would overwrite it.\n"},
        {{"/l=" + list, "/report=" + Out("run.html"), "/failed=" + Out("run.html")},
         "Pixcli: The contact sheet \"" + Out("run.html") + "\" and the failed list \"" + Out("run.html")
             + "\" are the same file: the run would overwrite it.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const PixcliOutcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(Bytes(list), listBytes) << "the list survives";
        EXPECT_FALSE(QFile::exists(Out("run.html")));
    }

    // A line whose picture is the sheet, or the list itself.
    const QString lines = WriteList(
        {Line("/ok.html", Out("sheet.png")), Line("/ok.html", list), Line("/ok.html", Out("good.png"))});
    const QByteArray linesBytes = Bytes(lines);
    const PixcliOutcome run = Run({"/l=" + lines, "/report=" + Out("sheet.png")});
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "unusable");
    EXPECT_EQ(reports.at(1).value("error").toString(),
              "The file \"" + Out("sheet.png") + "\" is the contact sheet of the run!");
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "unusable");
    EXPECT_EQ(reports.at(2).value("error").toString(), "The file \"" + list + "\" is the list of the run!");
    EXPECT_EQ(reports.at(3).value("outcome").toString(), "captured");
    EXPECT_EQ(Bytes(lines), linesBytes);
    EXPECT_TRUE(Bytes(Out("sheet.png")).startsWith("<!doctype html>"));
}

// A device without an end and a FIFO without a writer: the read stops at
// 16 MiB, at the time limit, or at the first SIGTERM.
TEST_F(PixcliRunFiles, OptionFilesAreReadWithBounds)
{
    const QString page = server_.Url("/ok.html");
    PixcliOutcome run = Run({"/u=" + page, "/i=" + Out("zero.png"), "/css=@/dev/zero", "/ti=20"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Pixcli: /dev/zero is larger than 16 MiB\n");
    EXPECT_LT(run.elapsedMs, 15000);
    run = Run({"/u=" + page, "/i=" + Out("zero.png"), "/cookies=/dev/zero"});
    EXPECT_EQ(run.err, "Pixcli: /dev/zero is larger than 16 MiB\n");

    const QString fifo = Out("styles.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The wait for a writer is the run's to end: its time limit.
    run = Run({"/u=" + page, "/i=" + Out("fifo.png"), "/js=@" + fifo, "/ti=2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Pixcli: Timeout!\n");
    EXPECT_LT(run.elapsedMs, 15000);

    // Without a time limit the first SIGTERM ends the wait, also in a list,
    // where the other pages go on meanwhile.
    for (const QStringList& arguments : {QStringList{"/u=" + page, "/i=" + Out("fifo.png"), "/css=@" + fifo},
                                         QStringList{"/l="
                                                         + WriteList({Line("/ok.html", Out("a.png")) + " /css=@" + fifo,
                                                                      Line("/ok.html", Out("b.png"))}),
                                                     "/j=4"}}) {
        const bool list = arguments.size() == 2;
        RunOptions options;
        QElapsedTimer clock;
        clock.start();
        bool sent = false;
        options.tick = [&](qint64 pid) {
            if (!sent && clock.elapsed() > 1500 && (!list || QFile::exists(Out("b.png")) || clock.elapsed() > 60000)) {
                ::kill(pid_t(pid), SIGTERM);
                sent = true;
            }
        };
        run = Run(arguments, options);
        ASSERT_TRUE(sent);
        EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err.toStdString();
        if (list) {
            EXPECT_EQ(ListReports(run).at(2).value("outcome").toString(), "captured");
        } else {
            EXPECT_LT(run.elapsedMs, 10000);
        }
    }

    // A writer that comes later is waited for, and its text is used.
    const QString sheet = Out("late.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(sheet).constData(), 0600), 0);
    const QByteArray sheetName = QFile::encodeName(sheet);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::sleep(2);
        const int fd = ::open(sheetName.constData(), O_WRONLY);
        [[maybe_unused]] const ssize_t written = ::write(fd, "body { background: #0000ff !important }", 39);
        ::_exit(0);
    }
    run = Run({"/u=" + page, "/i=" + Out("late.png"), "/css=@" + sheet, "/ti=30"});
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage late = DecodeIndependently(Out("late.png"));
    ASSERT_FALSE(late.isNull());
    EXPECT_EQ(QColor(late.pixel(10, 10)), QColor(0, 0, 255));
}

// A password in the address, a header and a cookie show in no text a run
// leaves: standard error, JSON lines, the sheet, the message image.
TEST_F(PixcliRunFiles, NoSecretInAnyText)
{
    QString address = server_.Url("/gone.html");
    address.replace("http://", "http://ann:pa55word@");
    const QString shown = server_.Url("/gone.html");
    const QString text = "Unable to retrieve data from \"" + shown + "\"! Error Code: 404.";
    const QStringList secrets{"ann", "pa55word", "t0ken", "k00kie"};

    PixcliOutcome run = Run({"/u=" + address, "/i=" + Out("single.png"), "/header=X-Token: t0ken", "/cookie=c=k00kie"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Pixcli: " + text + "\n");
    EXPECT_SAME_PIXELS(DecodeIndependently(Out("single.png")), ExpectedMessageImage(text), 0);

    run = Run({"/l=" + WriteList({"/u=" + address + " /i=" + Out("listed.png")}), "/header=X-Token: t0ken",
               "/cookie=c=k00kie", "/report=" + Out("sheet.html"), "/failed=" + Out("failed.txt")});
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    EXPECT_EQ(reports.at(1).value("address").toString(), shown);
    EXPECT_EQ(reports.at(1).value("error").toString(), text);
    const QString sheet = QString::fromUtf8(Bytes(Out("sheet.html")));
    for (const QString& secret : secrets) {
        EXPECT_FALSE(run.err.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(run.out.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(sheet.contains(secret)) << secret.toStdString();
    }
    EXPECT_SAME_PIXELS(DecodeIndependently(Out("listed.png")), ExpectedMessageImage(text), 0);
    // The failed list holds the line whole, to run it again, for its owner alone.
    EXPECT_TRUE(Bytes(Out("failed.txt")).contains("ann:pa55word@"));
    EXPECT_TRUE(Bytes(Out("failed.txt")).contains("t0ken"));
    EXPECT_EQ(StatusOf(Out("failed.txt")).st_mode & 0077, mode_t(0));

    // A script's message quoted at most 300 characters long.
    run = Run({"/u=" + server_.Url("/ok.html"), "/i=" + Out("thrown.png"), "/js=throw new Error('x'.repeat(100000))"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.err.size(), 500) << run.err.left(600).toStdString();
    EXPECT_TRUE(run.err.endsWith("xxx…\n")) << run.err.right(100).toStdString();
}

// "/header" reaches the address's origin only: its page and resources
// there, and a redirect that stays; never 127.0.0.2 or another port,
// directly, from a subresource, a fetch() or after a redirect.
TEST_F(PixcliRunFiles, HeaderGoesToTheAddressOriginOnly)
{
    TestHttpServer other(QStringLiteral("127.0.0.2"));
    TestHttpServer otherPort;
    other.Serve("/img.png", "", "image/png");
    other.Serve("/fetched", "ok", "text/plain");
    other.Serve("/landed.html", "<p>elsewhere</p>");
    otherPort.Serve("/img.png", "", "image/png");
    server_.Serve("/own.png", "", "image/png");
    server_.Serve("/page.html", "<p>page</p><img src='/own.png'><img src='" + other.Url("/img.png").toUtf8()
                                    + "'><img src='" + otherPort.Url("/img.png").toUtf8() + "'><script>fetch('"
                                    + other.Url("/fetched").toUtf8() + "', {mode: 'no-cors'})</script>");
    server_.Redirect("/away", other.Url("/landed.html"), 302);
    server_.Redirect("/away307", other.Url("/landed.html"), 307);
    server_.Redirect("/stay", "/ok.html", 302);

    PixcliOutcome run = Run(
        {"/u=" + server_.Url("/page.html"), "/i=" + Out("page.png"), "/header=X-Token: t0ken", "/delay=500"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(server_.Header("/page.html", "x-token"), "t0ken");
    EXPECT_EQ(server_.Header("/own.png", "x-token"), "t0ken");
    EXPECT_EQ(other.RequestCount("/img.png"), 1);
    EXPECT_EQ(other.RequestCount("/fetched"), 1);
    EXPECT_EQ(otherPort.RequestCount("/img.png"), 1);
    EXPECT_EQ(other.Header("/img.png", "x-token"), "");
    EXPECT_EQ(other.Header("/fetched", "x-token"), "");
    EXPECT_EQ(otherPort.Header("/img.png", "x-token"), "");

    for (const char* away : {"/away", "/away307"}) {
        run = Run({"/u=" + server_.Url(away), "/i=" + Out("away.png"), "/header=X-Token: t0ken"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(server_.Header(away, "x-token"), "t0ken");
        EXPECT_EQ(other.Header("/landed.html", "x-token"), "") << away;
    }
    EXPECT_EQ(other.RequestCount("/landed.html"), 2);
    run = Run({"/u=" + server_.Url("/stay"), "/i=" + Out("stay.png"), "/header=X-Token: t0ken"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(server_.Header("/ok.html", "x-token"), "t0ken");
}

// Options a careful check refuses before anything loads.
TEST_F(PixcliRunFiles, EngineHeadersAndAnEmptyShareAreRefused)
{
    const QString page = server_.Url("/ok.html");
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"/u=" + page, "/header=Host: example.org"},
         "The header \"Host\" is the web engine's own: it cannot be sent with \"/header\"!"},
        {{"/u=" + page, "/header=content-length: 5"},
         "The header \"content-length\" is the web engine's own: it cannot be sent with \"/header\"!"},
        {{"/u=" + page, "/header=Proxy-Authorization: Basic eA=="},
         "The header \"Proxy-Authorization\" is the web engine's own: it cannot be sent with \"/header\"!"},
        {{"/l=" + WriteList({Line("/ok.html", Out("a.png"))}), "/shard="},
         "Share \"/shard\" must be K/N, two whole numbers with K from 1 to N!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const PixcliOutcome run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(server_.RequestCount("/ok.html"), 0);
}

// A line with a NUL byte is in the failed list, as it stood.
TEST_F(PixcliRunFiles, NulLineIsInTheFailedList)
{
    const QString list = Out("nul.txt");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray nulLine = "/u=" + server_.Url("/ok.html").toUtf8() + " /i=" + Out("a").toUtf8() + '\0' + ".png";
    file.write(nulLine + "\n");
    file.close();
    const PixcliOutcome run = Run({"/l=" + list, "/failed=" + Out("failed.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ListReports(run).at(1).value("outcome").toString(), "unusable");
    EXPECT_EQ(Bytes(Out("failed.txt")), nulLine + "\n");
}

}  // namespace
