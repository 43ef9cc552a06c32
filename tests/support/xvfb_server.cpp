/*
 * Starts Xvfb as a child process, waits for the display number it reports, and ends the process
 * again in the destructor. The process id and the display name are kept apart: a child that never
 * reports a number leaves the name empty but is still stopped and reaped.
 */
#include "support/xvfb_server.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Xvfb writes the display number it chose to the descriptor given with
// -displayfd once it accepts clients; a pipe of our own receives it.
XvfbServer::XvfbServer(QSize screen)
{
    const QByteArray geometry = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", geometry.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 once the child exits, which ends the wait
    // early.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    pid_ = pid;
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // A blocking read would keep the loop from checking its 20 s deadline.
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
    if (pid_ <= 0)
        return;
    kill(pid_t(pid_), SIGTERM);
    // Allows about 2 s (200 x 10 ms) for a normal exit; waitpid returns 0 while the child still
    // runs.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_t(pid_), nullptr, WNOHANG) != 0)
            return;
        QThread::msleep(10);
    }
    kill(pid_t(pid_), SIGKILL);
    // Reaps the killed child so that no zombie remains.
    waitpid(pid_t(pid_), nullptr, 0);
}
