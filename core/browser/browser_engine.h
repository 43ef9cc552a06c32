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
    explicit BrowserEngine(const QString& program, QObject* parent = nullptr);
    // The engine's processes are ended and reaped by the EngineReaper.
    ~BrowserEngine() override;

    // Starts the first installed engine of candidates. Raises CaptureError
    // naming the Debian package to install when none is installed, or when
    // the engine cannot be started.
    static std::shared_ptr<BrowserEngine> StartInstalled(const QStringList& candidates);

    DevToolsConnection& Connection() { return *connection_; }
    qint64 ProcessId() const;
    QString Program() const;
    // Lost, or its browser process has ended, whether or not that was
    // noticed yet.
    bool IsLost() const;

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

    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void OnAttached(const QJsonObject& params);
    void OnCreated(const QPointer<EngineTab>& tab, const QString& targetId);
    void Refuse(const Attachment& window);
    EngineTab* TabOfSession(const QString& sessionId) const;
    EngineTab* TabOfTarget(const QString& targetId) const;
    void Lose(const QString& reason);

    std::unique_ptr<ChromiumProcess> process_;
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
