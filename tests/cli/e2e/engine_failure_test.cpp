// Runs that fail after the command line was read leave their message image,
// the engine's own failures included, with a text that names the engine
// (not the page) when the engine is at fault: exit code 1, and the reason on
// standard error too.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "browser/engine/chromium_process.h"
#include "browser/engine/process_table.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

// ------------------------------------------------------------ no engine

// The engine's programs hidden from one process: in a mount namespace of its
// own, /dev/null is bound over each, so none is an executable file any more.
// Without root, a user namespace makes the mounts possible.
class HiddenEngine {
public:
    HiddenEngine()
    {
        for (const QString& candidate : ChromiumProcess::DefaultCandidates())
            if (QFile::exists(candidate))
                paths_.push_back(QFile::encodeName(candidate).toStdString());
        root_ = ::getuid() == 0;
        uidMap_ = "0 " + std::to_string(::getuid()) + " 1\n";
        gidMap_ = "0 " + std::to_string(::getgid()) + " 1\n";
    }

    // In the child, before it runs the program; async-signal-safe.
    std::function<void()> InChild() const
    {
        return [paths = paths_, root = root_, uidMap = uidMap_, gidMap = gidMap_] {
            if (!root) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    ::_exit(125);
                if (!Write("/proc/self/setgroups", "deny") || !Write("/proc/self/uid_map", uidMap)
                    || !Write("/proc/self/gid_map", gidMap))
                    ::_exit(125);
            } else if (::unshare(CLONE_NEWNS) != 0) {
                ::_exit(125);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(125);
            for (const std::string& path : paths)
                if (::mount("/dev/null", path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    ::_exit(125);
        };
    }

    // Why this machine cannot hide the engine, or an empty text.
    QString WhyNot() const
    {
        QProcess probe;
        probe.setProgram(QStringLiteral("/bin/sh"));
        probe.setArguments({QStringLiteral("-c"), QStringLiteral("true")});
        probe.setChildProcessModifier(InChild());
        probe.start();
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return QStringLiteral("no mount namespace can be made here to hide the engine");
        return {};
    }

private:
    static bool Write(const char* path, const std::string& text)
    {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        return written;
    }

    std::vector<std::string> paths_;
    bool root_ = false;
    std::string uidMap_;
    std::string gidMap_;
};

// ------------------------------------------------------------ the table

// The engine of the run: Pixcli's child in a process group of its own.
qint64 EngineGroup(qint64 pixcli)
{
    for (const ProcessEntry& entry : ProcessTable())
        if (entry.parent == pixcli && entry.group == entry.pid && entry.alive)
            return entry.group;
    return 0;
}

// A tick that does kill (given the engine's process group) once, as Pixcli
// is seen drawing the page at path: a 1920 x 40000 page is 150 MB in the
// page bitmap, touched as its tiles arrive, so Pixcli growing by a fifth of
// that is a page being drawn. kill tells whether it was done.
std::function<void(qint64)> OnceDrawing(TestHttpServer& server, const QString& path,
                                        std::function<bool(qint64 group)> kill)
{
    return [&server, path, kill = std::move(kill), done = false, baseline = qint64(0)](qint64 pid) mutable {
        if (done || server.RequestCount(path) == 0)
            return;
        if (baseline == 0)
            baseline = ResidentBytes(pid);
        if (ResidentBytes(pid) > baseline + 32 * 1024 * 1024)
            if (const qint64 group = EngineGroup(pid))
                done = kill(group);
    };
}

struct FailureCase {
    const char* name;
    // Sets the run up; returns the address to load and fills the text the
    // message image must show (or, with no address, why the case cannot run).
    std::function<QString(PixcliRunOptions&, TestHttpServer&, const QString& folder, QString& text)> setUp;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixcliFailedRun : public PixcliEndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PixcliFailedRun, LeavesTheMessageImageAndSaysWhy)
{
    RunOptions options;
    QString text;
    const QString address = GetParam().setUp(options, server_, Out(QStringLiteral("folder")), text);
    if (address.isEmpty())
        GTEST_SKIP() << text.toStdString();
    const QString file = Out(QStringLiteral("page.png"));
    const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
    EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixcliFailedRun,
    ::testing::Values(
        FailureCase{"NoEngineInstalled",
                    [](PixcliRunOptions& options, TestHttpServer& server, const QString&, QString& text) {
                        const HiddenEngine hidden;
                        text = hidden.WhyNot();
                        if (!text.isEmpty())
                            return QString();
                        options.inChild = hidden.InChild();
                        server.Serve(QStringLiteral("/page.html"), "<p>A page.</p>");
                        text = QStringLiteral("No web engine is installed. Install the Debian package "
                                              "chromium-headless-shell (apt-get install chromium-headless-shell)");
                        return server.Url(QStringLiteral("/page.html"));
                    }},
        // A folder is no page: the engine would show it as a blank picture.
        FailureCase{"FolderAsFileAddress",
                    [](PixcliRunOptions&, TestHttpServer&, const QString& folder, QString& text) {
                        QDir().mkpath(folder);
                        const QString url = QUrl::fromLocalFile(folder + u'/').toString();
                        text = QStringLiteral("Unable to retrieve data from \"%1\"! Error Code: -6.").arg(url);
                        return url;
                    }},
        FailureCase{"EngineKilledWhileLoading",
                    [](PixcliRunOptions& options, TestHttpServer& server, const QString&, QString& text) {
                        server.Hang(QStringLiteral("/never.html"));
                        const QString url = server.Url(QStringLiteral("/never.html"));
                        options.tick = [&server, killed = false](qint64 pid) mutable {
                            if (!killed && server.RequestCount(QStringLiteral("/never.html")) > 0)
                                if (const qint64 group = EngineGroup(pid))
                                    killed = ::kill(pid_t(-group), SIGKILL) == 0;
                        };
                        text = QStringLiteral("The web engine ended unexpectedly while loading \"%1\".").arg(url);
                        return url;
                    }},
        FailureCase{"EngineKilledWhileDrawing",
                    [](PixcliRunOptions& options, TestHttpServer& server, const QString&, QString& text) {
                        const QString path = ServeTallPage(server, 40000);
                        const QString url = server.Url(path);
                        options.tick = OnceDrawing(server, path,
                                                   [](qint64 group) { return ::kill(pid_t(-group), SIGKILL) == 0; });
                        text = QStringLiteral("The web engine ended unexpectedly while drawing \"%1\".").arg(url);
                        return url;
                    }},
        // The page's own process killed while the page is drawn, as the
        // system's out-of-memory killer does it: the engine ends right after
        // it, and the message names how the page's process ended.
        FailureCase{"RendererKilledWhileDrawing",
                    [](PixcliRunOptions& options, TestHttpServer& server, const QString&, QString& text) {
                        const QString path = ServeTallPage(server, 40000);
                        const QString url = server.Url(path);
                        options.tick = OnceDrawing(server, path, [](qint64 group) {
                            bool killed = false;
                            for (const ProcessEntry& entry : ProcessTable()) {
                                QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry.pid));
                                if (entry.group == group && commandLine.open(QIODevice::ReadOnly)
                                    && commandLine.readAll().contains("--type=renderer"))
                                    killed = ::kill(pid_t(entry.pid), SIGKILL) == 0 || killed;
                            }
                            return killed;
                        });
                        text = QStringLiteral("The page's renderer was killed (out of memory?) while drawing \"%1\".")
                                   .arg(url);
                        return url;
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

}  // namespace
