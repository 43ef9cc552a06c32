#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ChromiumProcess;
class DevToolsConnection;
class DevToolsEndpoint;
class WebSocketTransport;

// The engine's process (or a remote engine's endpoint) and our connection to
// it: whether it is still there, and what to say once it is not.
class EngineLink final {
public:
    using LostHandler = std::function<void(const QString& reason)>;

    // Starts program with a fresh profile. Raises CaptureError when the
    // engine cannot be started. owner is the context of the connection's
    // signals; lost is told once, when the engine goes away.
    EngineLink(const QString& program, const QStringList& extraFlags, QObject& owner, LostHandler lost);
    // A browser that runs elsewhere, reached at its DevTools endpoint;
    // reconnection gives it kReconnectDeadlineMs to answer.
    EngineLink(const DevToolsEndpoint& remote, bool reconnection, QObject& owner, LostHandler lost);
    // Pending calls belong to objects going away with us: dropped, not
    // called. The connection goes before the process.
    ~EngineLink();
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    static constexpr int kReconnectDeadlineMs = 5000;
    static constexpr int kProbeDeadlineMs = 5000;

    DevToolsConnection& Connection() { return *connection_; }
    qint64 ProcessId() const;
    QString Program() const;
    bool IsRemote() const { return remote_ != nullptr; }
    // Pages of this engine are made drawing only the frames we ask for:
    // an engine of our own that is the headless shell (the full browser
    // and a remote engine draw their own).
    bool DrivesFrames() const;
    // Every page of this engine draws only the frames we ask for, the
    // engine's own first tab too (ChromiumProcess::AllFramesOurs).
    bool AllFramesOurs() const;
    bool IsLost() const;
    bool HasEnded() const;
    QString EndText() const;
    // What an engine of our own wrote to its standard error since the last
    // call; nothing for a remote engine.
    QByteArray TakeNewErrorOutput();
    bool StoppedAnswering() const;
    // The loss has been told.
    bool WasLost() const { return lost_; }

    // The engine has answered its first call: its standard error no longer
    // says why it ended.
    void MarkAnswered() { answered_ = true; }
    void Close();
    void Lose(const QString& reason);

private:
    void WatchDisconnect(QObject& owner);

    std::unique_ptr<ChromiumProcess> process_;
    // A remote engine's transport (owned by the connection), or null.
    WebSocketTransport* remote_ = nullptr;
    QString remoteName_;
    std::unique_ptr<DevToolsConnection> connection_;
    LostHandler lostHandler_;
    bool lost_ = false;
    bool answered_ = false;
};
