#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class DevToolsConnection;
class EngineLink;

// A page of the engine (a tab), attached to us on a session of its own.
struct PageTarget {
    QString targetId;
    QString sessionId;
    QString frameId;  // its main frame
    // The browser context the page was made in, when it has one of its own
    // (empty: the engine's default context).
    QString browserContextId;
    // The page draws a frame only when we ask for one
    // (HeadlessExperimental.beginFrame; see FramePump).
    bool framesOurs = false;
};

// What a browser context of our own is made with, beyond being a context of
// its own: a page that needs it gets a context made for it alone.
struct ContextOptions {
    // The proxy its requests go through, "scheme://host:port"; empty: the
    // engine's own way.
    QString proxyServer;

    bool operator==(const ContextOptions&) const = default;
};

// Hears the events of the sessions it has registered for (BrowserEngine::
// Listen), the way a call hears its reply by its id.
class EngineSessionListener {
public:
    virtual void SessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params) = 0;
    // The engine let the session go: its page has closed.
    virtual void SessionDetached(const QString& sessionId) = 0;
    // The session's page process ended; status is the engine's word for
    // how (Target.targetCrashed).
    virtual void SessionCrashed(const QString& sessionId, const QString& status) { (void)sessionId, (void)status; }

protected:
    ~EngineSessionListener() = default;
};

// The engine's targets: every page it opens is attached before it runs; the
// pages asked for are set up and handed to whoever asked, windows that pages
// try to open are closed before they load anything, and the browser contexts
// we make are kept track of. Each session's events go to the listener
// registered for it.
class EngineTargets final {
public:
    // Told once, when the page asked for is set up (page), or with why it
    // could not be made (page null).
    using PageMade = std::function<void(const PageTarget* page, const QString& error)>;

    explicit EngineTargets(EngineLink& link);
    EngineTargets(const EngineTargets&) = delete;
    EngineTargets& operator=(const EngineTargets&) = delete;

    // Turns auto-attach on; its answer is the engine's first.
    void Attach();

    void CreateContext(QObject* owner, const ContextOptions& options,
                       std::function<void(const QString& contextId, const QString& error)> done);
    void DisposeContext(const QString& browserContextId);
    // framesOurs: the page is to draw only the frames it is given, where
    // the engine allows it (EngineLink::DrivesFrames).
    void CreatePage(const QString& browserContextId, QObject* owner, PageMade made, bool framesOurs = false);
    bool TakeFirstTab(QObject* owner, PageMade made, bool framesOurs = false);
    void ClosePage(const PageTarget& page);

    void Listen(const QString& sessionId, EngineSessionListener& listener);
    void StopListening(const QString& sessionId);

    // An event of the browser itself (no session).
    void OnBrowserEvent(const QString& method, const QJsonObject& params);
    // An event of a page's session, for its listener.
    void OnSessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params);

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
        bool framesOurs = false;
    };

    DevToolsConnection& Connection();
    void SetUpPage(PageWanted wanted, const Attachment& page);
    void OnAttached(const QJsonObject& params);
    void OnCreated(PageWanted wanted, const QString& targetId);
    void Refuse(const Attachment& window);
    bool IsHandedOut(const QString& targetId) const;

    EngineLink& link_;
    // Until auto-attach is on, the page that attaches is the engine's own tab.
    bool awaitingFirstTab_ = true;
    std::optional<Attachment> firstTab_;
    // A remote engine's tabs are someone else's: none is ever taken over.
    bool firstTabGone_;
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
