/*
 * Starts a headless Chromium on a port the system picks, learns its address from a file in its
 * profile folder and sends it DevTools commands. Start() comes first: it fills port_ and
 * browserPath_, from which the endpoints are built, and Call() connects to that endpoint anew each
 * time. Contexts() and Pages() are built on Call(). Kill(), Freeze() and the destructor share
 * group_, the process group of the browser and its helpers.
 */
#include "support/remote_engine.h"

#include "browser/engine/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "browser/devtools/websocket_transport.h"
#include "browser/engine/process_table.h"
#include "support/wait_until.h"

#include <QFile>

#include <csignal>
#include <unistd.h>

namespace {

constexpr int kStartDeadlineMs = 60000;
constexpr int kEndDeadlineMs = 30000;

}  // namespace

RemoteEngine::RemoteEngine() = default;

// Without a process there is nothing to end, as when Start() returned before it made one. A group
// stopped by Freeze(true) needs no resuming first, since SIGKILL ends stopped processes too. The
// waits belong here because profile_ removes its folder only after this body has run.
RemoteEngine::~RemoteEngine()
{
    if (!process_)
        return;
    Kill();
    process_->waitForFinished(kEndDeadlineMs);
    // Its helpers notice the browser's end by themselves; wait for them so
    // that nothing writes into the profile folder while it is removed.
    WaitUntil([this] { return LiveProcessesInGroup(group_) == 0; }, kEndDeadlineMs);
}

QString RemoteEngine::Start()
{
    if (!profile_.isValid())
        return QStringLiteral("no temporary folder for the remote engine's profile");
    const QString program = ChromiumProcess::Locate({QStringLiteral("/usr/lib/chromium/chromium-headless-shell"),
                                                     QStringLiteral("/usr/bin/chromium-headless-shell")});
    if (program.isEmpty())
        return QStringLiteral("chromium-headless-shell is not installed");
    // Port 0 lets the system choose a free one, so tests that run side by side do not collide; the
    // number is read back from DevToolsActivePort below.
    QStringList arguments{QStringLiteral("--remote-debugging-port=0"),
                          QStringLiteral("--remote-debugging-address=127.0.0.1"),
                          QStringLiteral("--user-data-dir=") + profile_.path(),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update")};
    // Chromium refuses its sandbox as root.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("about:blank");
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    // Runs in the child before the browser's program is loaded and makes it the leader of a new
    // group, whose number equals its process id. That is why processId() can serve as group_
    // below; without this call no group of that number would exist and the signals would reach
    // nothing.
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
    process_->start();
    if (!process_->waitForStarted(kStartDeadlineMs))
        return QStringLiteral("the remote engine did not start: ") + process_->errorString();
    group_ = process_->processId();

    // The browser writes its port and its WebSocket path once it listens.
    QFile active(profile_.filePath(QStringLiteral("DevToolsActivePort")));
    QList<QByteArray> lines;
    // A browser that has exited will write no file, so its end stops the wait early and the check
    // below reports it. A file that cannot be opened yet is tried again. The second line must hold
    // text because the file may be read half written: "40123\n" already splits into two parts, the
    // second one empty.
    WaitUntil(
        [&] {
            if (process_->state() != QProcess::Running)
                return true;
            if (!active.open(QIODevice::ReadOnly))
                return false;
            lines = active.readAll().split('\n');
            active.close();
            return lines.size() >= 2 && !lines[1].isEmpty();
        },
        kStartDeadlineMs);
    if (lines.size() < 2 || lines[1].isEmpty())
        return QStringLiteral("the remote engine wrote no DevToolsActivePort");
    // toUInt() gives 0 for text that is no number, so 0 stands for a port that could not be read.
    port_ = quint16(lines[0].trimmed().toUInt());
    browserPath_ = QString::fromLatin1(lines[1].trimmed());
    return port_ == 0 ? QStringLiteral("the remote engine wrote no port") : QString();
}

QString RemoteEngine::SocketEndpoint() const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(port_).arg(browserPath_);
}

QString RemoteEngine::HttpEndpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void RemoteEngine::Kill()
{
    // A negative number addresses a whole group. The check matters: the initial -1 would turn into
    // process 1, and 0 would signal the test's own group.
    if (group_ > 0)
        ::kill(pid_t(-group_), SIGKILL);
}

// A stopped browser keeps its port and its connections open but answers nothing, so it looks like
// one that hangs, not one that has gone.
void RemoteEngine::Freeze(bool frozen)
{
    if (group_ > 0)
        ::kill(pid_t(-group_), frozen ? SIGSTOP : SIGCONT);
}

std::optional<QJsonObject> RemoteEngine::Call(const QString& method, const QJsonObject& params, int deadlineMs)
{
    const std::optional<DevToolsEndpoint> endpoint = DevToolsEndpoint::Parse(SocketEndpoint());
    if (!endpoint)
        return std::nullopt;
    DevToolsConnection connection(std::make_unique<WebSocketTransport>(*endpoint));
    std::optional<DevToolsReply> answer;
    connection.Call(
        method, params, {}, [&](const DevToolsReply& reply) { answer = reply; }, deadlineMs);
    // Waits one second longer than the command's own deadline, 31000 ms for the default 30000, so
    // that an outcome told right at the deadline is still received.
    WaitUntil([&] { return answer.has_value(); }, deadlineMs + 1000);
    if (!answer || !answer->ok)
        return std::nullopt;
    return answer->result;
}

QJsonArray RemoteEngine::Contexts()
{
    const std::optional<QJsonObject> result = Call(QStringLiteral("Target.getBrowserContexts"));
    // A failed call gives a list with one text in it, so a test that expects no contexts cannot
    // mistake a missing answer for an empty list. Pages() does the same.
    return result ? result->value("browserContextIds").toArray() : QJsonArray{QStringLiteral("(no answer)")};
}

QJsonArray RemoteEngine::Pages()
{
    QJsonArray pages;
    const std::optional<QJsonObject> result = Call(QStringLiteral("Target.getTargets"));
    if (!result)
        return QJsonArray{QStringLiteral("(no answer)")};
    for (const QJsonValue target : result->value("targetInfos").toArray())
        if (target.toObject().value("type").toString() == QLatin1String("page"))
            pages.append(target);
    return pages;
}
