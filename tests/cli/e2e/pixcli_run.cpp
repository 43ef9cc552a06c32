/*
 * Runs the program as a child process in folders of the test's own and checks that it cleans up
 * after itself. SetUp has to come first, since Run relies on its folders and environment. Run
 * marks the child's environment, turns the event loop until the child ends, collects its output
 * and then searches /proc and the process groups seen for survivors, and the temporary folder for
 * browser profiles. The remaining functions give the tests comparison pictures, tall pages and
 * memory readings.
 */
#include "cli/e2e/pixcli_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <set>

#include <unistd.h>

#include "browser/engine/chromium_process.h"
#include "message_image.h"
#include "support/engine_fixture.h"
#include "support/files.h"
#include "support/wait_until.h"

namespace {

// Pixcli under the sanitizers, with a browser to start, on a loaded machine.
constexpr int kRunDeadlineMs = 180000;
constexpr int kLeftoverDeadlineMs = 15000;

// Environment variable that carries the run's marker; child processes inherit it unless they are
// started with an environment of their own.
const char* const kMarkerName = "PIX_E2E_RUN";

// The command lines of the live processes whose environment holds the entry.
QStringList ProcessesWithEnvironmentEntry(const QByteArray& entry)
{
    QStringList found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only the folders in /proc with a numeric name are processes; the others, such as "sys",
        // are passed over.
        bool isPid = false;
        name.toLongLong(&isPid);
        if (!isPid)
            continue;
        // The entries in environ are separated by null bytes, so the split compares whole entries
        // and a longer value cannot match by its beginning. Processes that have just ended, or
        // whose environment may not be read, are skipped.
        QFile environ(proc.filePath(name + QStringLiteral("/environ")));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(entry))
            continue;
        QFile stat(proc.filePath(name + QStringLiteral("/stat")));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // The state letter follows the program name, which stands in brackets and may itself
            // contain brackets or blanks, so the last one counts. In "12 (a) b) Z 1" it is at
            // index 8 and the state at index 10. Z and X are processes that have already ended and
            // only wait to be cleared away.
            const qsizetype close = line.lastIndexOf(')');
            if (close > 0 && line.size() > close + 2 && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
                continue;
        }
        QFile cmdline(proc.filePath(name + QStringLiteral("/cmdline")));
        const QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        found << name + QStringLiteral(": ") + QString::fromLocal8Bit(command).replace(u'\0', u' ').left(200);
    }
    return found;
}

// The process groups of the live children of the process.
std::set<qint64> GroupsOfChildren(qint64 parent)
{
    std::set<qint64> groups;
    for (const ProcessEntry& entry : ProcessTable())
        if (entry.parent == parent)
            groups.insert(entry.group);
    return groups;
}

}  // namespace

void PixcliEndToEnd::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("out")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("work")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("tmp")));
    environment_ = UnattendedEnvironment();
    // Pixcli's browser keeps its profile in the temporary folder: one of the
    // test's own, so that what is left there is this test's.
    environment_.insert(QStringLiteral("TMPDIR"), dir_.filePath(QStringLiteral("tmp")));
}

PixcliOutcome PixcliEndToEnd::Run(const QStringList& arguments)
{
    return Run(arguments, RunOptions{});
}

PixcliOutcome PixcliEndToEnd::Run(const QStringList& arguments, const RunOptions& options)
{
    // Every process of the run inherits the marker; none may outlive it.
    const QByteArray marker = QByteArray(kMarkerName) + '=' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // A copy, so that the marker of this run does not stay in the fixture's environment. Its value
    // is new for each run, which keeps processes of other runs from matching.
    QProcessEnvironment environment = environment_;
    environment.insert(QString::fromLatin1(kMarkerName), QString::fromLatin1(marker.mid(marker.indexOf('=') + 1)));

    QProcess process;
    if (launcher_.isEmpty()) {
        process.setProgram(program_);
        process.setArguments(arguments);
    } else {
        process.setProgram(launcher_.front());
        // With a launcher of "nice", "-n", "5" the command becomes nice -n 5, then the program,
        // then its arguments.
        process.setArguments(launcher_.mid(1) + QStringList{program_} + arguments);
    }
    // Has to be set before the start, because QProcess calls it in the child between fork and
    // exec.
    if (options.inChild)
        process.setChildProcessModifier(options.inChild);
    process.setWorkingDirectory(dir_.filePath(QStringLiteral("work")));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start();
    PixcliOutcome outcome;
    if (!process.waitForStarted(60000)) {
        ADD_FAILURE() << "Pixcli did not start: " << process.errorString().toStdString();
        return outcome;
    }
    // The server answers only while the loop turns: wait by turning it.
    // Meanwhile note the process groups of Pixcli's children (its browser
    // runs in a group of its own, its helpers rename themselves).
    const qint64 pid = process.processId();
    std::set<qint64> groups;
    QElapsedTimer sinceLook;
    outcome.ended = WaitUntil(
        [&] {
            if (process.state() == QProcess::NotRunning)
                return true;
            if (options.tick)
                options.tick(pid);
            // The timer is invalid until its first start, so the first look happens at once. Later
            // ones wait 50 ms, to avoid reading the whole process table on every turn. The groups
            // add up over the run, so one whose parent link is gone by the end is still known.
            if (!sinceLook.isValid() || sinceLook.elapsed() >= 50) {
                groups.merge(GroupsOfChildren(pid));
                sinceLook.start();
            }
            return false;
        },
        kRunDeadlineMs);
    outcome.elapsedMs = clock.elapsed();
    if (!outcome.ended) {
        // The child is ended and waited for so that the output it wrote so far can still be read
        // below. The exit code stays at -1.
        process.kill();
        process.waitForFinished(30000);
        ADD_FAILURE() << "Pixcli did not end within " << kRunDeadlineMs / 1000
                      << " s; arguments: " << arguments.join(u' ').toStdString();
    } else {
        outcome.crashed = process.exitStatus() != QProcess::NormalExit;
        EXPECT_FALSE(outcome.crashed) << "Pixcli crashed or was killed";
        outcome.exitCode = process.exitCode();
    }
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());

    // Checked with a deadline: a detached opener (/o) may still be ending.
    groups.erase(pid);
    // The test itself is alive in this group, so keeping it would make the check below fail every
    // time.
    groups.erase(::getpgrp());  // helpers left in our own group carry the marker
    childGroupsSeen_ = int(groups.size());
    QStringList left;
    const bool noneLeft = WaitUntil(
        [&] {
            // The list is built anew on each try, so a failure names only what was still alive at
            // the last look. The groups are a second net for processes whose environment does not
            // show the marker.
            left = ProcessesWithEnvironmentEntry(marker);
            for (const qint64 group : groups)
                if (LiveProcessesInGroup(group) > 0)
                    left << QStringLiteral("a process of group %1").arg(group);
            return left.isEmpty();
        },
        kLeftoverDeadlineMs);
    EXPECT_TRUE(noneLeft) << "processes outlived Pixcli:\n" << left.join(u'\n').toStdString();
    // Looked for only after the wait above, so that processes still ending have had time to remove
    // their folders.
    const QStringList profiles = QDir(dir_.filePath(QStringLiteral("tmp")))
                                     .entryList({ChromiumProcess::ProfilePrefix() + u'*'},
                                                QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!options.profileMayRemain) {
        EXPECT_TRUE(profiles.isEmpty()) << "browser profiles left: " << profiles.join(u' ').toStdString();
    }
    return outcome;
}

QString PixcliEndToEnd::Out(const QString& name) const
{
    return dir_.filePath(QStringLiteral("out/") + name);
}

QStringList PixcliEndToEnd::OutFiles() const
{
    return FolderEntries(dir_.filePath(QStringLiteral("out")));
}

QProcessEnvironment UnattendedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE has to go as well, because gettext prefers it to LC_ALL when it chooses the
    // language of messages.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    return environment;
}

QImage ExpectedMessageImage(const QString& text, int backColor, int fontColor)
{
    PageBitmap picture;
    PaintMessageImage(picture, text, QSize(1920, 1080), 96, backColor, fontColor);
    return picture.convertToFormat(QImage::Format_RGB888);
}

QString ServeTallPage(TestHttpServer& server, int height)
{
    // The height is part of the path, so pages of several heights can be served side by side: 5000
    // gives /tall-5000.html.
    const QString path = QStringLiteral("/tall-%1.html").arg(height);
    server.Serve(path, QStringLiteral("<!doctype html><html><body style='margin:0'><div style='height:%1px; "
                                      "background:linear-gradient(#f00, #0f0, #00f)'></div></body></html>")
                           .arg(height)
                           .toUtf8());
    return path;
}

qint64 ResidentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second number in statm is the resident size in memory pages. With pages of 4096 bytes,
    // "5000 1200 300" gives 1200 * 4096 = 4915200. If the process ends before the read, the
    // missing field turns into 0.
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}
