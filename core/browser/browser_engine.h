#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ChromiumProcess;
class DevToolsConnection;

// A page of the engine (a tab), attached to us on a session of its own.
struct PageTarget {
    QString targetId;
    QString sessionId;
    QString frameId;  // its main frame
};

// One running engine and its pages. Every navigation gets a page that has
// shown nothing before: the engine's first tab, then a new tab for each
// further navigation, which replaces the page before it; the old page is
// closed, and whatever it still had running (loads, timers, dialogs) ends
// with it. Only the current page's events are passed on. Windows that pages
// try to open are closed before they load anything, and JavaScript dialogs
// are answered at once.
class BrowserEngine final : public QObject {
    Q_OBJECT
public:
    // Starts program with a fresh profile and sets up its first page. Raises
    // CaptureError when the engine cannot be started.
    explicit BrowserEngine(const QString& program, QObject* parent = nullptr);
    // The engine's processes are ended and reaped by the EngineReaper.
    ~BrowserEngine() override;

    DevToolsConnection& Connection() { return *connection_; }
    qint64 ProcessId() const;
    QString Program() const;
    // Lost, or its browser process has ended, whether or not that was
    // noticed yet.
    bool IsLost() const;
    // The browser process has ended or its pipe has closed.
    bool HasEnded() const;
    // What was lost is only the current page (its page process crashed, or
    // the page was closed), while the browser itself lives on.
    bool LostOnlyThePage() const { return pageLost_ && !HasEnded(); }

    // The page the next navigation uses, once one is set up.
    bool HasFreshPage() const { return fresh_.has_value(); }
    // Makes a fresh page unless one exists or is on its way; FreshPageReady
    // follows.
    void PrepareFreshPage();
    // Takes the fresh page for a navigation: it becomes the current page and
    // the page before it is closed.
    PageTarget TakeFreshPage();
    // Closes the current page now, with whatever it still has running (call
    // after PrepareFreshPage, so that the engine is never left without one).
    void CloseCurrentPage();
    // The page taken last, or null.
    const PageTarget* CurrentPage() const { return current_ ? &*current_ : nullptr; }

    // Fails every call still waiting, now: the engine is being given up.
    void Close();

signals:
    void FreshPageReady();
    void PageEvent(const QString& method, const QJsonObject& params);
    // The engine or its current page went away; reported once.
    void Lost(const QString& reason);

private:
    struct Attachment {
        QString targetId;
        QString sessionId;
        bool waiting = false;
    };

    void OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params);
    void OnAttached(const QJsonObject& params);
    void OnCreated(const QString& targetId);
    void SetUpPage(const Attachment& page);
    void Refuse(const Attachment& window);
    bool IsOwnSession(const QString& sessionId) const;
    void Lose(const QString& reason);
    void LosePage(const QString& reason);

    std::unique_ptr<ChromiumProcess> process_;
    std::unique_ptr<DevToolsConnection> connection_;
    bool lost_ = false;
    bool pageLost_ = false;
    // Until auto-attach is on, the page that attaches is the engine's own tab.
    bool awaitingFirstTab_ = true;
    bool creating_ = false;
    QString createdTarget_;
    // Pages without an opener that attached while one of ours was being made.
    std::vector<Attachment> undecided_;
    std::optional<PageTarget> settingUp_;
    std::optional<PageTarget> fresh_;
    std::optional<PageTarget> current_;
};
