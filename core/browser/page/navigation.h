#pragma once

#include "browser/page/frame_pump.h"
#include "browser/page/page_session.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>

// One navigation of the control, from Navigate2 until the next one: it sends
// the address to its page, follows the page's frames and requests, and tells
// its listener of failed documents, finished frames, the end of the top-level
// load and the progress of its requests. Its page is its own (see
// BrowserEngine), so every event it hears belongs to it; replies to what it
// asked for reach it only while it is alive, so whatever still arrives for
// an earlier navigation is dropped with that navigation.
class Navigation : public std::enable_shared_from_this<Navigation> {
public:
    class Listener {
    public:
        virtual void NavigationFailed(const QString& frameId, const QString& url, int statusCode) = 0;
        virtual void FrameLoaded(const QString& frameId, const QString& url) = 0;
        // The page's own document stopped loading, having loaded.
        virtual void PageLoaded(const QString& url) = 0;
        virtual void ProgressChanged(int progress, int progressMax) = 0;
        virtual void WindowOpened() = 0;

    protected:
        ~Listener() = default;
    };

    Navigation(QString url, Listener& listener);

    const QString& Url() const { return url_; }
    const QString& MainFrameId() const { return session_.Target().frameId; }
    const PageSession& Session() const { return session_; }
    // The frames of a page that draws only when asked, from its sending on;
    // null for a page that draws its own.
    FramePump* Frames() const { return frames_.get(); }
    bool IsSent() const { return sent_; }
    bool IsStopped() const { return stopped_; }
    // Sent or waiting to be, and neither stopped, failed, loaded nor ended.
    bool IsLoading() const { return !stopped_ && !finished_ && !ended_; }

    // Sends the address to session's page. Only a navigation held by a
    // shared_ptr can be sent.
    void Send(const PageSession& session);
    // Stops loading; a navigation not yet sent never will be.
    void Stop();
    void OnPageEvent(const QString& method, const QJsonObject& params);

    // The top-level document was measured (or could not be): loading is over.
    void Finish() { finished_ = true; }
    // The engine went away: nothing more is heard or reported.
    void End();
    bool HasEnded() const { return ended_; }
    // The top document's last response: its HTTP status (0 before one, or
    // for a file) and its address after redirects.
    int DocumentStatus() const { return documentStatus_; }
    const QString& DocumentUrl() const { return documentUrl_; }

private:
    struct Request {
        QString url;
        QString frameId;
        bool isDocument = false;
    };

    void OnNavigateReply(const DevToolsReply& reply);
    void OnFrameStoppedLoading(const QString& frameId);
    void OnRequestEnded(const QString& method, const QJsonObject& params);
    void ReportFailure(const QString& frameId, const QString& url, int statusCode);
    void ReportProgress();

    QString url_;
    Listener& listener_;
    PageSession session_;
    bool sent_ = false;
    bool stopped_ = false;
    bool finished_ = false;
    bool ended_ = false;
    // The page's own document has been replaced by the one asked for.
    bool committed_ = false;
    bool mainFailed_ = false;
    std::map<QString, QString> frameUrls_;
    std::map<QString, Request> requests_;
    int requestsSeen_ = 0;
    int requestsDone_ = 0;
    int documentStatus_ = 0;
    QString documentUrl_;
    std::unique_ptr<FramePump> frames_;
};
