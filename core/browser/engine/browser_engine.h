#pragma once

#include "browser/engine/engine_dialogs.h"
#include "browser/engine/engine_link.h"
#include "browser/engine/engine_targets.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class DevToolsConnection;
class DevToolsEndpoint;

// One running engine, shared by the tabs (EngineTab) of one or more
// controls. Every page the engine opens is attached before it runs: the
// pages asked for are set up and handed to whoever asked, windows that pages
// try to open are closed before they load anything, and JavaScript dialogs
// are answered at once. Each session's events go to the listener registered
// for it. The process and connection are the EngineLink's, the pages and
// contexts the EngineTargets', the dialogs the EngineDialogs'; this class
// hands the connection's events to them.
class BrowserEngine final : public QObject {
    Q_OBJECT
public:
    // Starts program with a fresh profile. Raises CaptureError when the
    // engine cannot be started.
    // extraFlags go to the engine's command line after our own.
    explicit BrowserEngine(const QString& program, const QStringList& extraFlags = {}, QObject* parent = nullptr);
    // Uses a browser that runs elsewhere, reached at its DevTools endpoint
    // (see ConnectRemote).
    explicit BrowserEngine(const DevToolsEndpoint& remote, QObject* parent = nullptr, bool reconnection = false);
    // A local engine's processes are ended and reaped by the EngineReaper;
    // a remote engine is left running.
    ~BrowserEngine() override;

    // Starts the first installed engine of candidates. Raises CaptureError
    // naming the Debian package to install when none is installed, or when
    // the engine cannot be started.
    static std::shared_ptr<BrowserEngine> StartInstalled(const QStringList& candidates,
                                                         const QStringList& extraFlags = {});
    // A browser that runs elsewhere, reached at endpoint from the event loop
    // (a failure to reach it is its loss). Nothing in it is touched but what
    // its tabs make, each page in a browser context of its own (use it with
    // TWebBrowserActiveX::UseEngine): its other pages are let go, none is
    // ever taken over, and it is never ended; our contexts end with our
    // connection at the latest.
    static std::shared_ptr<BrowserEngine> ConnectRemote(const DevToolsEndpoint& endpoint);
    // Tries a browser again that stopped answering or went away: it has
    // kReconnectDeadlineMs to answer, and one that does not counts as still
    // not answering.
    static std::shared_ptr<BrowserEngine> ReconnectRemote(const DevToolsEndpoint& endpoint);
    static constexpr int kReconnectDeadlineMs = EngineLink::kReconnectDeadlineMs;
    // How long a remote browser has to answer the probe made when a call
    // passes its deadline.
    static constexpr int kProbeDeadlineMs = EngineLink::kProbeDeadlineMs;

    DevToolsConnection& Connection() { return link_->Connection(); }
    // -1 for a remote engine.
    qint64 ProcessId() const;
    // The program, or a remote engine's endpoint (scheme, host and port).
    QString Program() const;
    bool IsRemote() const { return link_->IsRemote(); }
    // Lost, or its browser process has ended, whether or not that was
    // noticed yet.
    bool IsLost() const;
    // The browser process has ended or our connection to it has closed.
    bool HasEnded() const;
    // What to tell of the engine once it has ended: that it ended (quoting
    // its standard error's line of why, when it ended before answering), or
    // for a remote engine, why we lost it (unreachable, gone, silent).
    QString EndText() const;
    // What an engine of our own wrote to its standard error since the last
    // call (why a page's process ended, say); nothing for a remote engine.
    QByteArray TakeNewErrorOutput();
    // A remote browser that was given up because it answered nothing, the
    // probe included; EndText then says so, in a sentence of its own.
    bool StoppedAnswering() const;

    // Fails every call still waiting, now: the engine is being given up.
    void Close();

    // Told once, when the page asked for is set up (page), or with why it
    // could not be made (page null).
    using PageMade = EngineTargets::PageMade;

    // Makes a browser context of our own, which no other context's cookies,
    // storage or cache reach; done gets its id or why it failed. It goes
    // with our connection at the latest.
    void CreateContext(QObject* owner, std::function<void(const QString& contextId, const QString& error)> done)
    {
        CreateContext(owner, ContextOptions(), std::move(done));
    }
    void CreateContext(QObject* owner, const ContextOptions& options,
                       std::function<void(const QString& contextId, const QString& error)> done);
    void DisposeContext(const QString& browserContextId);
    // Makes a blank page in context (empty: the default context) and sets
    // it up. A page whose owner has gone meanwhile is closed, untold.
    // framesOurs: the page draws only the frames it is given
    // (PageTarget::framesOurs), where this engine allows it.
    void CreatePage(const QString& browserContextId, QObject* owner, PageMade made, bool framesOurs = false);
    // Hands the engine's own first tab over, once it is there; false when it
    // is taken or gone, or when a page of frames of ours is asked for and
    // the engine allows it (make a page instead).
    bool TakeFirstTab(QObject* owner, PageMade made, bool framesOurs = false);
    // Closes a page handed out (a page in a context of our own goes with its
    // context).
    void ClosePage(const PageTarget& page);

    // The session's events go to listener until StopListening.
    void Listen(const QString& sessionId, EngineSessionListener& listener);
    void StopListening(const QString& sessionId);

signals:
    // The engine went away; reported once.
    void Lost(const QString& reason);

private:
    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);

    std::unique_ptr<EngineLink> link_;
    std::unique_ptr<EngineTargets> targets_;
    std::unique_ptr<EngineDialogs> dialogs_;
};
