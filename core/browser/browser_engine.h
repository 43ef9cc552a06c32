#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ChromiumProcess;
class DevToolsConnection;
class DevToolsEndpoint;
class WebSocketTransport;
class EngineTab;

// A page of the engine (a tab), attached to us on a session of its own.
struct PageTarget {
    QString targetId;
    QString sessionId;
    QString frameId;  // its main frame
    // The browser context the page was made in, when it has one of its own
    // (empty: the engine's default context).
    QString browserContextId;
};

// One running engine, shared by the tabs (EngineTab) of one or more
// controls. Every page the engine opens is attached before it runs: the
// pages the tabs asked for are handed to them, windows that pages try to
// open are closed before they load anything, and JavaScript dialogs are
// answered at once. Each page's events go to the tab that owns it.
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
    static constexpr int kReconnectDeadlineMs = 5000;
    // How long a remote browser has to answer the probe made when a call
    // passes its deadline.
    static constexpr int kProbeDeadlineMs = 5000;

    DevToolsConnection& Connection() { return *connection_; }
    // -1 for a remote engine.
    qint64 ProcessId() const;
    // The program, or a remote engine's endpoint (scheme, host and port).
    QString Program() const;
    bool IsRemote() const { return remote_ != nullptr; }
    // Lost, or its browser process has ended, whether or not that was
    // noticed yet.
    bool IsLost() const;
    // The browser process has ended or our connection to it has closed.
    bool HasEnded() const;
    // What to tell of the engine once it has ended: that it ended, or for a
    // remote engine, why we lost it (unreachable, gone, silent).
    QString EndText() const;
    // A remote browser that was given up because it answered nothing, the
    // probe included; EndText then says so, in a sentence of its own.
    bool StoppedAnswering() const;

    // Fails every call still waiting, now: the engine is being given up.
    void Close();

signals:
    // The engine went away; reported once, to every tab as well.
    void Lost(const QString& reason);

private:
    friend class EngineTab;

    struct Attachment {
        QString targetId;
        QString sessionId;
        bool waiting = false;
        QString browserContextId;
    };

    // For EngineTab.
    void AddTab(EngineTab& tab);
    void RemoveTab(EngineTab& tab);
    // Makes a blank page in context (empty: the default context) for tab,
    // which hears of it through SetUpPage or PageFailed.
    void CreatePage(EngineTab& tab, const QString& browserContextId);
    // Hands the engine's own first tab to tab, once it is there; false when
    // it is taken or gone.
    bool TakeFirstTab(EngineTab& tab);
    void SetUpPage(EngineTab& tab, const Attachment& page);

    void Attach();
    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void OnAttached(const QJsonObject& params);
    void OnCreated(const QPointer<EngineTab>& tab, const QString& targetId);
    void Refuse(const Attachment& window);
    EngineTab* TabOfSession(const QString& sessionId) const;
    EngineTab* TabOfTarget(const QString& targetId) const;
    bool IsOwnContext(const QString& browserContextId) const;
    void Lose(const QString& reason);

    std::unique_ptr<ChromiumProcess> process_;
    // A remote engine's transport (owned by the connection), or null.
    WebSocketTransport* remote_ = nullptr;
    QString remoteName_;
    std::unique_ptr<DevToolsConnection> connection_;
    bool lost_ = false;
    // Until auto-attach is on, the page that attaches is the engine's own tab.
    bool awaitingFirstTab_ = true;
    std::optional<Attachment> firstTab_;
    bool firstTabGone_ = false;
    // The tab that asked for the first tab before it had attached.
    QPointer<EngineTab> firstTabWanted_;
    std::vector<EngineTab*> tabs_;
    // Pages being made: how many, and those named by the engine that have
    // not attached yet.
    int creating_ = 0;
    std::map<QString, QPointer<EngineTab>> created_;
    // Pages without an opener that attached while one of ours was being made.
    std::vector<Attachment> undecided_;
};
