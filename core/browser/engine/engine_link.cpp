/*
 * Pairs an engine with its DevTools connection, over pipes for a process of our own and over a
 * WebSocket for a remote one. process_ is set only for the first kind and remote_ only for the
 * second, and the queries branch on them. A disconnect runs EndText and then Lose, which reports
 * the loss once. MarkAnswered belongs after the first reply, since it changes what EndText says.
 */
#include "browser/engine/engine_link.h"

#include "browser/devtools/devtools_connection.h"
#include "browser/devtools/devtools_endpoint.h"
#include "browser/devtools/pipe_transport.h"
#include "browser/devtools/websocket_transport.h"
#include "browser/engine/chromium_process.h"
#include "browser/engine/engine_head_start.h"

// The process comes first, as the transport takes its pipe ends from it; when the start throws, no
// link exists and lost is never called.
EngineLink::EngineLink(const QString& program, const QStringList& extraFlags, QObject& owner, LostHandler lost)
    : process_(StartEngineProcess(program, extraFlags)),
      lostHandler_(std::move(lost))
{
    auto transport = std::make_unique<PipeTransport>(process_->TakeWriteFd(), process_->TakeReadFd());
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    WatchDisconnect(owner);
}

EngineLink::EngineLink(const DevToolsEndpoint& remote, bool reconnection, QObject& owner, LostHandler lost)
    : remoteName_(remote.Display()),
      lostHandler_(std::move(lost))
{
    auto transport = std::make_unique<WebSocketTransport>(remote, nullptr,
                                                          reconnection ? kReconnectDeadlineMs
                                                                       : WebSocketTransport::kOpenDeadlineMs,
                                                          reconnection);
    // Taken before the move below, which leaves transport empty.
    remote_ = transport.get();
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    connection_->ProbeWhenUnanswered(kProbeDeadlineMs);
    WatchDisconnect(owner);
}

EngineLink::~EngineLink()
{
    connection_.reset();
    process_.reset();
}

void EngineLink::WatchDisconnect(QObject& owner)
{
    // The handler uses this although owner is the context: the sender belongs to the link, so its
    // signals stop with it.
    QObject::connect(connection_.get(), &DevToolsConnection::Disconnected, &owner, [this] { Lose(EndText()); });
}

qint64 EngineLink::ProcessId() const
{
    return process_ ? process_->Pid() : -1;
}

bool EngineLink::DrivesFrames() const
{
    return process_ && ChromiumProcess::RunsOffTheRecord(process_->Program());
}

bool EngineLink::AllFramesOurs() const
{
    return process_ && process_->AllFramesOurs();
}

QString EngineLink::Program() const
{
    return process_ ? process_->Program() : remoteName_;
}

bool EngineLink::IsLost() const
{
    // A dead process counts before its disconnect has arrived, so this can be true while WasLost
    // is still false.
    return lost_ || (process_ && process_->HasExited());
}

bool EngineLink::HasEnded() const
{
    // Unlike IsLost, this sees a closed connection even before Lose has run.
    return !connection_->IsOpen() || (process_ && process_->HasExited());
}

bool EngineLink::StoppedAnswering() const
{
    return remote_ && remote_->StoppedAnswering();
}

QByteArray EngineLink::TakeNewErrorOutput()
{
    return process_ ? process_->TakeNewErrorOutput() : QByteArray();
}

QString EngineLink::EndText() const
{
    if (!remote_) {
        // An engine that dies before it answers says why on its standard
        // error; later, what it wrote there tells no more than that it ended.
        const QString said = process_ && !answered_ ? process_->LastErrorLine() : QString();
        return said.isEmpty() ? QStringLiteral("The web engine ended unexpectedly")
                              : QStringLiteral("The web engine ended unexpectedly (\"%1\")").arg(said);
    }
    const QString failure = remote_->Failure();
    return failure.isEmpty() ? QStringLiteral("The remote web engine at %1 closed the connection").arg(remoteName_)
                             : failure;
}

void EngineLink::Close()
{
    connection_->Close();
}

void EngineLink::Lose(const QString& reason)
{
    if (lost_)
        return;
    // Set before the handler runs, so a Lose called from within it returns at once.
    lost_ = true;
    // A remote engine's own failure (unreachable, gone, silent) says more
    // than the call it cut short.
    const QString why = remote_ && !remote_->Failure().isEmpty() ? remote_->Failure() : reason;
    lostHandler_(why);
}
