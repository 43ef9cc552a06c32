#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class ChromiumProcess;
class DevToolsConnection;
class DevToolsEndpoint;
class WebSocketTransport;

// A page of the engine (a tab), attached to us on a session of its own.
struct PageTarget {
    QString targetId;
    QString sessionId;
    QString frameId;  // its main frame
    // The browser context the page was made in, when it has one of its own
    // (empty: the engine's default context).
    QString browserContextId;
};

// Hears the events of the sessions it has registered for (BrowserEngine::
// Listen), the way a call hears its reply by its id.
class EngineSessionListener {
public:
    virtual void SessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params) = 0;
    // The engine let the session go: its page has closed.
    virtual void SessionDetached(const QString& sessionId) = 0;

protected:
    ~EngineSessionListener() = default;
};

// One running engine, shared by the tabs (EngineTab) of one or more
// controls. Every page the engine opens is attached before it runs: the
// pages asked for are set up and handed to whoever asked, windows that pages
// try to open are closed before they load anything, and JavaScript dialogs
// are answered at once. Each session's events go to the listener registered
// for it.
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
    // What to tell of the engine once it has ended: that it ended (quoting
    // its standard error's line of why, when it ended before answering), or
    // for a remote engine, why we lost it (unreachable, gone, silent).
    QString EndText() const;
    // A remote browser that was given up because it answered nothing, the
    // probe included; EndText then says so, in a sentence of its own.
    bool StoppedAnswering() const;

    // Fails every call still waiting, now: the engine is being given up.
    void Close();

    // Told once, when the page asked for is set up (page), or with why it
    // could not be made (page null).
    using PageMade = std::function<void(const PageTarget* page, const QString& error)>;

    // Makes a browser context of our own, which no other context's cookies,
    // storage or cache reach; done gets its id or why it failed. It goes
    // with our connection at the latest.
    void CreateContext(QObject* owner, std::function<void(const QString& contextId, const QString& error)> done);
    void DisposeContext(const QString& browserContextId);
    // Makes a blank page in context (empty: the default context) and sets
    // it up. A page whose owner has gone meanwhile is closed, untold.
    void CreatePage(const QString& browserContextId, QObject* owner, PageMade made);
    // Hands the engine's own first tab over, once it is there; false when it
    // is taken or gone (make a page instead).
    bool TakeFirstTab(QObject* owner, PageMade made);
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
    struct Attachment {
        QString targetId;
        QString sessionId;
        bool waiting = false;
        QString browserContextId;
    };
    // Who waits for a page being made.
    struct PageWanted {
        QPointer<QObject> owner;
        PageMade made;
    };

    void SetUpPage(PageWanted wanted, const Attachment& page);
    void Attach();
    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void OnAttached(const QJsonObject& params);
    void OnCreated(PageWanted wanted, const QString& targetId);
    void Refuse(const Attachment& window);
    bool IsHandedOut(const QString& targetId) const;
    void Lose(const QString& reason);

    std::unique_ptr<ChromiumProcess> process_;
    // A remote engine's transport (owned by the connection), or null.
    WebSocketTransport* remote_ = nullptr;
    QString remoteName_;
    std::unique_ptr<DevToolsConnection> connection_;
    bool lost_ = false;
    // The engine has answered its first call.
    bool answered_ = false;
    // Until auto-attach is on, the page that attaches is the engine's own tab.
    bool awaitingFirstTab_ = true;
    std::optional<Attachment> firstTab_;
    bool firstTabGone_ = false;
    // Who asked for the first tab before it had attached.
    std::optional<PageWanted> firstTabWanted_;
    // Pages being made: how many, and those named by the engine that have
    // not attached yet.
    int creating_ = 0;
    std::map<QString, PageWanted> created_;
    // Pages being set up, by session.
    std::map<QString, PageWanted> settingUp_;
    // Pages handed out, by target: their session.
    std::map<QString, QString> handedOut_;
    // The browser contexts we made and have not disposed of.
    std::set<QString> ownContexts_;
    std::map<QString, EngineSessionListener*> listeners_;
    // Pages without an opener that attached while one of ours was being made.
    std::vector<Attachment> undecided_;
};
