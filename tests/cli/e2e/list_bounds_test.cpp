// Pixcli's list mode on lists that are no lists: endless bytes without a
// line end, a FIFO nobody writes to, lines with a NUL byte or a control
// character in a file name. Each ends in bounded time and memory, or is
// reported and skipped, and writes nothing it does not report.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"

namespace {

const QString kTooLong = QStringLiteral("Line 1 of the list is longer than 1 MiB: not a list of pages.");

// Whether process pid has path open.
bool HasOpen(qint64 pid, const QString& path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& fd) { return QFileInfo(fds.filePath(fd)).symLinkTarget() == path; });
}

// Endless bytes without a line end, from a device and from a 1 GiB file
// (sparse: all zeros): the reading ends after the first MiB with its message
// and exit code 1, having taken little memory.
TEST_F(PixcliEndToEnd, ListWithoutLineEndsEndsWithItsMessage)
{
    const QString sparse = dir_.filePath(QStringLiteral("gigabyte.txt"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    for (const QString& list : {QStringLiteral("/dev/zero"), sparse}) {
        SCOPED_TRACE(list.toStdString());
        qint64 peak = 0;
        RunOptions options;
        options.tick = [&](qint64 pid) { peak = std::max(peak, ResidentBytes(pid)); };
        const PixcliOutcome run = Run({QStringLiteral("/l=") + list, QStringLiteral("/ti=5")}, options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + kTooLong + u'\n');
        EXPECT_LT(run.elapsedMs, 30000);
        // Far less than what it read; the sanitizers' own memory included.
        EXPECT_LT(peak, qint64(400) << 20);
        EXPECT_TRUE(OutFiles().isEmpty());
    }
}

// A FIFO that nobody writes to: the list waits for its lines, and the first
// SIGTERM or SIGINT ends the run.
TEST_F(PixcliEndToEnd, ListFromAFifoWithoutWriterEndsAtTheFirstSignal)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fifo = dir_.filePath(QStringLiteral("list-%1.fifo").arg(c.signal));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        bool sent = false;
        QElapsedTimer clock;
        clock.start();
        RunOptions options;
        options.tick = [&](qint64 pid) {
            // Once it holds the FIFO open (or would, were it not waiting in
            // open()), and only once.
            if (!sent && (HasOpen(pid, fifo) || clock.elapsed() > 5000)) {
                ::kill(pid_t(pid), c.signal);
                sent = true;
            }
        };
        const PixcliOutcome run = Run({QStringLiteral("/l=") + fifo}, options);
        ASSERT_TRUE(sent);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 128 + c.signal);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: The run was ended by %1.\n").arg(QLatin1String(c.name)));
        EXPECT_LT(run.elapsedMs, 20000);
    }
}

// A NUL byte in a line (here in a quoted file name, where the system would
// cut the name short) and a control character in a file name make the line
// unusable: reported, skipped, and no file of theirs is written.
TEST_F(PixcliEndToEnd, LinesWithANulByteOrAControlCharacterAreUnusable)
{
    server_.Serve(QStringLiteral("/page.html"), "<!doctype html><body style='margin:0;background:#00ff00'>");
    const QString url = server_.Url(QStringLiteral("/page.html"));
    const QString list = WriteListFile(dir_.path(), {"/u=" + url + " /i=" + Out("good.png"),
                                                     "/u=" + url + " \"/i=" + Out("nul") + QChar(0) + "x.png\"",
                                                     "/u=" + url + " \"/i=" + Out("bell") + QChar(7) + ".png\"",
                                                     "/u=" + url + " /i=" + Out("page.png")
                                                         + " \"/t=" + Out("tab\tthumb.png") + "\" /w=100",
                                                     "/u=" + url + " /i=" + Out("last.png")});
    const PixcliOutcome run = Run({QStringLiteral("/l=") + list, QStringLiteral("/j=1")});
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 5u) << run.out.toStdString();
    const struct {
        int line;
        QString outcome;
        QString error;
    } expected[] = {
        {1, "captured", {}},
        {2, "unusable", "The line holds a NUL byte"},
        {3, "unusable", "The image file name holds a control character"},
        {4, "unusable", "The thumbnail file name holds a control character"},
        {5, "captured", {}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.line);
        EXPECT_EQ(reports.at(e.line).value("outcome").toString(), e.outcome);
        EXPECT_EQ(reports.at(e.line).value("error").toString(), e.error);
        if (!e.error.isEmpty()) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("Pixcli: line %1: %2\n").arg(QString::number(e.line), e.error)))
                << run.err.toStdString();
        }
    }
    EXPECT_EQ(OutFiles(), (QStringList{"good.png", "last.png"}));
}

}  // namespace
