// A list's pages share one engine and one event loop: one page's output
// stage, however long it writes, never holds back the engine's events of
// another page.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"

namespace {

class PixcliListWritesAside : public PixcliEndToEnd {};

// Whether the process holds a file open in folder (a file being written).
bool WritesIn(qint64 pid, const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (size > 0 && QString::fromLocal8Bit(target, size).startsWith(folder + u'/'))
            return true;
    }
    return false;
}

// At /j=2, the first page's large BMP is being written when the server lets
// the second page load: Pixcli goes on with the second page while the first
// page's file is still being written. The second page tells the server when
// Pixcli measures it (the measuring scrolls the page to its top), which
// Pixcli does on the page's load event.
TEST_F(PixcliListWritesAside, OnePagesLongWriteDoesNotHoldBackAnothersLoad)
{
    const QString tall = ServeTallPage(server_, 24000);
    bool writing = false;
    QElapsedTimer waiting;
    waiting.start();
    server_.ServeWhen(QStringLiteral("/second.html"),
                      "<!doctype html><body style='margin:0;background:#0000ff'><div style='height:600px'></div>"
                      "<script>const scrollTo = window.scrollTo.bind(window);"
                      "window.scrollTo = (...to) => { new Image().src = '/measured'; scrollTo(...to); };</script>",
                      [&] { return writing || waiting.elapsed() > 60000; });
    // When each thing happened, as seen from here.
    QElapsedTimer clock;
    clock.start();
    qint64 measured = -1;
    server_.ServeWhen(QStringLiteral("/measured"), "", [&] {
        if (measured < 0)
            measured = clock.elapsed();
        return true;
    });
    const QString big = Out(QStringLiteral("big.bmp"));
    const QString second = Out(QStringLiteral("second.png"));
    // True colour: three bytes a pixel, a file of 138 MB.
    const QString list = WriteListFile(dir_.path(),
                                       {
                                           "/u=" + server_.Url(tall) + " /i=" + big + " /tc",
                                           "/u=" + server_.Url(QStringLiteral("/second.html")) + " /i=" + second,
                                       });

    qint64 writeSeen = -1;
    qint64 bigDone = -1;
    RunOptions options;
    ASSERT_TRUE(QDir().mkpath(Out(QString())));
    const QString folder = QFileInfo(Out(QString())).canonicalFilePath();
    options.tick = [&](qint64 pid) {
        // Only the first page writes before the second has loaded.
        if (!writing && measured < 0 && WritesIn(pid, folder)) {
            writing = true;
            writeSeen = clock.elapsed();
        }
        if (bigDone < 0 && QFileInfo::exists(big))
            bigDone = clock.elapsed();
    };
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/ti=120"}, options);

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(writing) << "the first page's file was never seen being written";
    ASSERT_GE(measured, 0) << "the second page was never measured";
    EXPECT_LT(measured, bigDone) << "the second page waited for the first page's file, written from " << writeSeen
                                 << " ms to " << bigDone << " ms";
    EXPECT_EQ(DecodeIndependently(second).size(), QSize(1920, 1080));
    const QImage page = DecodeIndependently(big);
    EXPECT_EQ(page.size(), QSize(1920, 24000));
}

}  // namespace
