// The headless shell runs off the record: none of the engine's processes
// creates, renames or links a file or folder anywhere, and no profile folder
// appears in the temporary folder. Watched with strace, which follows every
// process the run starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <map>
#include <set>

#include "browser/engine/chromium_process.h"
#include "cli/e2e/pixcli_run.h"
#include "support/files.h"

namespace {

// The calls that make or move a name in the file system.
const char* const kTraced =
    "trace=creat,open,openat,openat2,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,"
    "mknod,mknodat,execve,clone,clone3,fork,vfork";

struct TracedRun {
    std::set<qint64> engine;  // the browser and every process it started
    QStringList madeByEngine;
};

// Reads the logs of strace -ff, one a process or thread (so no call is cut
// in two): the engine's processes are the one that executed the browser and
// its descendants.
TracedRun ReadTrace(const QString& folder, const QString& prefix, const QString& browser)
{
    TracedRun traced;
    std::multimap<qint64, qint64> children;
    std::set<qint64> roots;
    std::map<qint64, QStringList> calls;
    const QRegularExpression line(QStringLiteral("^(\\w+)\\((.*) = (-?\\d+)"));
    const QRegularExpression kernelFiles(QStringLiteral("^(AT_FDCWD, )?\"/(proc|sys|dev)/"));
    for (const QString& name : QDir(folder).entryList({prefix + u'*'}, QDir::Files)) {
        const qint64 pid = name.mid(prefix.size()).toLongLong();
        for (const QString& text : QString::fromLocal8Bit(ReadAll(QDir(folder).filePath(name))).split(u'\n')) {
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch() || m.captured(3).toLongLong() < 0)
                continue;
            const QString call = m.captured(1);
            const qint64 result = m.captured(3).toLongLong();
            if (call == u"clone" || call == u"clone3" || call == u"fork" || call == u"vfork") {
                children.emplace(pid, result);
            } else if (call == u"execve") {
                if (m.captured(2).startsWith(u'"' + browser + u'"'))
                    roots.insert(pid);
            } else if (!call.startsWith(u"open") || m.captured(2).contains(u"O_CREAT")) {
                // Settings of the kernel, not files.
                if (!kernelFiles.match(m.captured(2)).hasMatch())
                    calls[pid] << text;
            }
        }
    }
    std::vector<qint64> todo(roots.begin(), roots.end());
    while (!todo.empty()) {
        const qint64 pid = todo.back();
        todo.pop_back();
        if (!traced.engine.insert(pid).second)
            continue;
        traced.madeByEngine << calls[pid];
        for (auto [it, end] = children.equal_range(pid); it != end; ++it)
            todo.push_back(it->second);
    }
    return traced;
}

TEST_F(PixcliEndToEnd, HeadlessShellWritesNothingOnDisk)
{
    const QString browser = ChromiumProcess::Locate(ChromiumProcess::DefaultCandidates());
    if (!ChromiumProcess::RunsOffTheRecord(browser))
        GTEST_SKIP() << "the engine here is " << browser.toStdString() << ", which needs a profile folder";
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is not installed";
    const QString traces = dir_.filePath(QStringLiteral("traces"));
    ASSERT_TRUE(QDir().mkpath(traces));
    launcher_ = {strace,
                 QStringLiteral("-ff"),
                 QStringLiteral("-qq"),
                 QStringLiteral("-s"),
                 QStringLiteral("300"),
                 QStringLiteral("-e"),
                 QString::fromLatin1(kTraced),
                 QStringLiteral("-o"),
                 traces + QStringLiteral("/t")};

    // The sanitizers' leak check cannot run under ptrace; Qt's runtime
    // folder is given, so the temporary folder holds what the engine left.
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment_.insert(QStringLiteral("ASAN_OPTIONS"),
                        environment_.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));

    server_.Serve(QStringLiteral("/page.html"),
                  "<!doctype html><title>Page</title><p>A page with a <a href='/other.html'>link</a>.</p>"
                  "<script>localStorage.setItem('k', 'v'); document.cookie = 'c=1';</script>");
    const PixcliOutcome run = Run({QStringLiteral("/u=") + server_.Url(QStringLiteral("/page.html")),
                                   QStringLiteral("/i=") + Out(QStringLiteral("page.png"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(Out(QStringLiteral("page.png"))).isFile());

    const TracedRun traced = ReadTrace(traces, QStringLiteral("t."), browser);
    ASSERT_FALSE(traced.engine.empty()) << "the trace shows no engine started";
    EXPECT_TRUE(traced.madeByEngine.isEmpty()) << traced.madeByEngine.join(u'\n').toStdString();
    EXPECT_TRUE(FolderEntries(dir_.filePath(QStringLiteral("tmp"))).isEmpty())
        << FolderEntries(dir_.filePath(QStringLiteral("tmp"))).join(u' ').toStdString();
}

}  // namespace
