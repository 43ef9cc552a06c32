/*
 * Draws test pages, runs other programs under a deadline and keeps a headless X server for as long
 * as an object lives. RunTestInChild starts this same executable through RunProgram, and
 * DecodeWithImageMagick calls it twice, first for the size and then for the pixels. Failures come
 * back as values: finished left false, a null image, or a server whose IsRunning is false.
 */
#include "core/output/output_test_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace outtest {

QImage MakePage(int width, int height, const std::function<QRgb(int, int)>& colourAt)
{
    // This format keeps 5, 6 and 5 bits a channel, so colours lose their low bits: a blue of 7 is
    // stored as 0.
    QImage page(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, colourAt(x, y));
    return page;
}

ProgramResult RunProgram(const QString& program, const QStringList& arguments, int timeoutMillis,
                         const QProcessEnvironment& environment)
{
    ProgramResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    // Ends the program's input, or one that reads it would wait until the deadline.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMillis)) {
        process.kill();
        process.waitForFinished(5000);
        result.errors = process.readAllStandardError();
        return result;
    }
    // A crash leaves finished false, yet its output is still collected.
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

ProgramResult RunTestInChild(const QString& testName, const QProcessEnvironment& environment,
                             int timeoutMillis)
{
    return RunProgram(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + testName,
                       QStringLiteral("--gtest_also_run_disabled_tests")},
                      timeoutMillis, environment);
}

QImage DecodeWithImageMagick(const QString& path)
{
    const ProgramResult size = RunProgram(QStringLiteral("identify"),
                                          {QStringLiteral("-format"), QStringLiteral("%w %h"), path}, 30000);
    // A file of two frames prints its size twice, which splits into three parts and is refused.
    const QList<QByteArray> parts = size.output.split(' ');
    if (!size.finished || size.exitCode != 0 || parts.size() != 2)
        return {};
    const int width = parts[0].toInt();
    const int height = parts[1].toInt();
    const ProgramResult pixels = RunProgram(QStringLiteral("convert"),
                                            {path, QStringLiteral("-depth"), QStringLiteral("8"),
                                             QStringLiteral("rgb:-")},
                                            30000);
    // A 31 by 101 picture must give exactly 9393 bytes; qsizetype keeps the product from
    // overflowing int.
    if (!pixels.finished || pixels.exitCode != 0 || pixels.output.size() != qsizetype(width) * height * 3)
        return {};
    QImage picture(width, height, QImage::Format_RGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(pixels.output.constData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows come without padding: at width 31, pixel (2, 1) starts at byte (31 + 2) * 3 =
            // 99.
            const uchar* p = bytes + (qsizetype(y) * width + x) * 3;
            picture.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return picture;
}

// Xvfb writes the display number it chose to the descriptor given with
// -displayfd once it accepts clients; a pipe of our own receives it.
XvfbServer::XvfbServer(QSize screen)
{
    const QByteArray geometry =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
              geometry.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy open, read would never report the end if Xvfb exited early, and the loop
    // would last its full 20 seconds.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    // Set before the wait, so the destructor stops the child even when no display number arrives.
    pid_ = pid;
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // A blocking read could outlast the deadline.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (!deadline.hasExpired() && !number.endsWith('\n')) {
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            number.append(buffer, got);
        else if (got == 0)
            break;
        else
            QThread::msleep(20);
    }
    close(fds[0]);
    if (number.trimmed().isEmpty())
        return;
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

XvfbServer::~XvfbServer()
{
    // kill with pid 0 would signal the test's own process group.
    if (pid_ <= 0)
        return;
    kill(pid_t(pid_), SIGTERM);
    for (int i = 0; i < 200; ++i) {
        // Zero means still running; the child gets about 2 seconds before SIGKILL.
        if (waitpid(pid_t(pid_), nullptr, WNOHANG) != 0)
            return;
        QThread::msleep(10);
    }
    kill(pid_t(pid_), SIGKILL);
    waitpid(pid_t(pid_), nullptr, 0);
}

}  // namespace outtest
