// Pixcli ended by SIGINT, SIGTERM or SIGHUP (Ctrl-C, `timeout`, systemd, a
// closed terminal) at several moments of a run: exit code 128 plus the
// signal's number, one line on standard error naming the signal, the engine
// ended and its profile removed (checked after every run), no temporary file.
// The files of a run are all from this run or none: a signal before the
// output stage leaves the old file as it was and writes nothing new; one
// that comes while the stage writes takes effect when the stage ends, with
// every file written.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>

#include "cli/e2e/pixcli_run.h"
#include "support/files.h"

namespace {

const QByteArray kOldPicture = "the picture of an earlier run";

// The moment a signal is sent, told from what the test can see of the run.
struct Moment {
    const char* name;
    // Serves the page; returns its path.
    std::function<QString(TestHttpServer&)> serve;
    // Extra arguments of the run.
    QStringList arguments;
    // Whether the moment has come; called every few milliseconds.
    std::function<bool(const TestHttpServer&, qint64 pid, const QString& outFolder)> reached;
    // The output stage has begun: every file is written, none otherwise.
    bool stageBegun = false;
};

Moment BeforeThePageAnswers()
{
    return {"BeforeThePageAnswers",
            [](TestHttpServer& server) {
                server.Hang(QStringLiteral("/never.html"));
                return QStringLiteral("/never.html");
            },
            {},
            [](const TestHttpServer& server, qint64, const QString&) {
                return server.RequestCount(QStringLiteral("/never.html")) > 0;
            }};
}

Moment WhileThePageLoads()
{
    return {"WhileThePageLoads",
            [](TestHttpServer& server) {
                server.Hang(QStringLiteral("/never.png"));
                server.Serve(QStringLiteral("/loading.html"), "<!doctype html><p>Loading</p><img src='/never.png'>");
                return QStringLiteral("/loading.html");
            },
            {},
            [](const TestHttpServer& server, qint64, const QString&) {
                return server.RequestCount(QStringLiteral("/never.png")) > 0;
            }};
}

// A 1920 x 60000 page is 220 MB in the page bitmap, touched as its tiles
// arrive: Pixcli growing by a fifth of that is a picture being drawn.
Moment WhileThePageIsDrawn()
{
    auto baseline = std::make_shared<qint64>(0);
    return {"WhileThePageIsDrawn",
            [](TestHttpServer& server) { return ServeTallPage(server, 60000); },
            {},
            [baseline](const TestHttpServer& server, qint64 pid, const QString&) {
                if (server.RequestCount(QStringLiteral("/tall-60000.html")) == 0)
                    return false;
                if (*baseline == 0)
                    *baseline = ResidentBytes(pid);
                return ResidentBytes(pid) > *baseline + 48 * 1024 * 1024;
            }};
}

// The thumbnail is written first; the large page picture is being encoded
// and written once it is there. The stage now runs to its end after the
// signal: a page short enough to be encoded in good time, long enough for
// the signal to come while it is.
Moment WhileALargeFileIsWritten()
{
    return {"WhileALargeFileIsWritten",
            [](TestHttpServer& server) { return ServeTallPage(server, 12000); },
            {QStringLiteral("/w=100")},
            [](const TestHttpServer&, qint64, const QString& outFolder) {
                return QFileInfo(outFolder + QStringLiteral("/thumb.png")).size() > 0;
            },
            true};
}

struct SignalCase {
    Moment moment;
    int signal;
    const char* signalName;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.moment.name << " " << c.signalName;
}

class PixcliSignal : public PixcliEndToEnd, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(PixcliSignal, EndsCleanlyWithTheSignalsExitCode)
{
    const SignalCase& c = GetParam();
    const QString page = Out(QStringLiteral("page.png"));
    ASSERT_TRUE(WriteText(page, kOldPicture));
    const QString path = c.moment.serve(server_);
    QStringList arguments{QStringLiteral("/u=") + server_.Url(path), QStringLiteral("/i=") + page};
    if (!c.moment.arguments.isEmpty())
        arguments << QStringLiteral("/t=") + Out(QStringLiteral("thumb.png")) << c.moment.arguments;

    bool sent = false;
    RunOptions options;
    const QString outFolder = Out(QString()).chopped(1);
    options.tick = [&](qint64 pid) {
        if (!sent && c.moment.reached(server_, pid, outFolder)) {
            ::kill(pid_t(pid), c.signal);
            sent = true;
        }
    };
    const PixcliOutcome run = Run(arguments, options);
    ASSERT_TRUE(sent) << "the run ended before the moment came";
    EXPECT_EQ(run.exitCode, 128 + c.signal);
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: The run was ended by %1.\n").arg(QLatin1String(c.signalName)));
    if (c.moment.stageBegun) {
        EXPECT_TRUE(ReadAll(page).startsWith("\x89PNG")) << "the page was not written";
        EXPECT_TRUE(ReadAll(Out(QStringLiteral("thumb.png"))).startsWith("\x89PNG"));
    } else {
        EXPECT_EQ(ReadAll(page), kOldPicture);
    }
    QStringList expected{QStringLiteral("page.png")};
    if (c.moment.stageBegun)
        expected << QStringLiteral("thumb.png");
    EXPECT_EQ(OutFiles(), expected) << "a new or temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Moments, PixcliSignal,
                         ::testing::Values(SignalCase{BeforeThePageAnswers(), SIGINT, "SIGINT"},
                                           SignalCase{WhileThePageLoads(), SIGTERM, "SIGTERM"},
                                           SignalCase{WhileThePageLoads(), SIGHUP, "SIGHUP"},
                                           SignalCase{WhileThePageIsDrawn(), SIGINT, "SIGINT"},
                                           SignalCase{WhileThePageIsDrawn(), SIGTERM, "SIGTERM"},
                                           SignalCase{WhileALargeFileIsWritten(), SIGHUP, "SIGHUP"},
                                           SignalCase{WhileALargeFileIsWritten(), SIGTERM, "SIGTERM"}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             return std::string(param.param.moment.name) + param.param.signalName;
                         });

// Asked twice, Pixcli ends at once: no cleaning up, but the engine is ended
// all the same (checked after the run); its profile folder is left for the
// next run to remove.
TEST_F(PixcliEndToEnd, SecondSignalEndsAtOnceAndStillEndsTheEngine)
{
    server_.Hang(QStringLiteral("/never.html"));
    bool sent = false;
    RunOptions options;
    options.profileMayRemain = true;
    options.tick = [&](qint64 pid) {
        if (!sent && server_.RequestCount(QStringLiteral("/never.html")) > 0) {
            // Two different signals: the second is not merged into the first.
            ::kill(pid_t(pid), SIGINT);
            ::kill(pid_t(pid), SIGTERM);
            sent = true;
        }
    };
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/never.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.png"))},
                                  options);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(run.exitCode == 128 + SIGTERM || run.exitCode == 128 + SIGINT) << run.exitCode;
    EXPECT_EQ(OutFiles(), QStringList());
}

}  // namespace
