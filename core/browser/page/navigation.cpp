#include "browser/page/navigation.h"

#include "browser/page/navigation_address.h"
#include "browser/page/net_errors.h"

#include <QTimer>

namespace {

// A page whose server never answers keeps Page.navigate open; past this the
// load is reported as timed out.
constexpr int kNavigateDeadlineMs = 120000;

}  // namespace

Navigation::Navigation(QString url, Listener& listener) : url_(std::move(url)), listener_(listener)
{
}

void Navigation::Send(const PageSession& session)
{
    session_ = session;
    sent_ = true;
    if (session.Target().framesOurs) {
        frames_ = std::make_unique<FramePump>(session);
        frames_->Run();
    }
    if (NamesLocalFolder(url_)) {
        // A folder is no page (the engine would show it as an empty one): it
        // fails as a missing file does, from the event loop.
        QTimer::singleShot(0, session.Context(), [weak = weak_from_this(), session] {
            const std::shared_ptr<Navigation> self = weak.lock();
            if (!self || self->ended_ || self->stopped_ || session.IsGone())
                return;
            self->finished_ = true;
            self->ReportFailure(self->session_.Target().frameId, self->url_,
                                NetErrorNumber(QStringLiteral("ERR_FILE_NOT_FOUND")));
        });
        return;
    }
    session.Send(
        "Page.navigate", {{"url", url_}},
        [weak = weak_from_this(), session](const DevToolsReply& reply) {
            const std::shared_ptr<Navigation> self = weak.lock();
            // The engine's end is reported on its own.
            if (self && !self->ended_ && !session.IsGone())
                self->OnNavigateReply(reply);
        },
        kNavigateDeadlineMs);
}

void Navigation::OnNavigateReply(const DevToolsReply& reply)
{
    if (!reply.ok) {
        session_.Send("Page.stopLoading");
        ReportFailure(session_.Target().frameId, url_, NetErrorNumber("ERR_TIMED_OUT"));
        return;
    }
    const QString errorText = reply.result.value("errorText").toString();
    if (!errorText.isEmpty() && NetErrorNumber(errorText) != kNetErrorAborted)
        ReportFailure(session_.Target().frameId, url_, NetErrorNumber(errorText));
}

void Navigation::End()
{
    ended_ = true;
    if (frames_)
        frames_->Pause();
}

void Navigation::Stop()
{
    stopped_ = true;
    if (sent_ && !ended_)
        session_.Send("Page.stopLoading");
}

void Navigation::ReportFailure(const QString& frameId, const QString& url, int statusCode)
{
    if (frameId == session_.Target().frameId) {
        // One report per load of the page: the engine tells of a failed
        // top-level load both as an event and in Page.navigate's answer.
        if (mainFailed_)
            return;
        mainFailed_ = true;
    }
    listener_.NavigationFailed(frameId, url, statusCode);
}

void Navigation::ReportProgress()
{
    // Never past the maximum, whatever order the engine reports in.
    listener_.ProgressChanged(std::min(requestsDone_, requestsSeen_), requestsSeen_);
}

void Navigation::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (!sent_ || ended_)
        return;
    if (method == QLatin1String("Page.windowOpen")) {
        listener_.WindowOpened();
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (params.value("frameId").toString() == session_.Target().frameId)
            mainFailed_ = false;
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value("frame").toObject();
        const QString frameId = frame.value("id").toString();
        frameUrls_[frameId] = frame.value("url").toString() + frame.value("urlFragment").toString();
        if (frameId == session_.Target().frameId)
            committed_ = true;
    } else if (method == QLatin1String("Page.frameDetached")) {
        frameUrls_.erase(params.value("frameId").toString());
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        OnFrameStoppedLoading(params.value("frameId").toString());
    } else if (method == QLatin1String("Network.requestWillBeSent")) {
        const QString requestId = params.value("requestId").toString();
        if (!requests_.count(requestId))
            ++requestsSeen_;
        requests_[requestId] = Request{params.value("request").toObject().value("url").toString(),
                                       params.value("frameId").toString(),
                                       params.value("type").toString() == QLatin1String("Document")};
        ReportProgress();
    } else if (method == QLatin1String("Network.responseReceived")) {
        const QJsonObject response = params.value("response").toObject();
        const int status = response.value("status").toInt();
        if (params.value("type").toString() == QLatin1String("Document")
            && params.value("frameId").toString() == session_.Target().frameId) {
            documentStatus_ = status;
            documentUrl_ = response.value("url").toString();
        }
        if (params.value("type").toString() == QLatin1String("Document") && status >= 400)
            ReportFailure(params.value("frameId").toString(), response.value("url").toString(), status);
    } else if (method == QLatin1String("Network.loadingFinished") || method == QLatin1String("Network.loadingFailed")) {
        OnRequestEnded(method, params);
    }
}

void Navigation::OnFrameStoppedLoading(const QString& frameId)
{
    const QString url = frameUrls_[frameId];
    if (frameId != session_.Target().frameId) {
        // A frame's first, empty document stops before it has an address;
        // only documents the frame navigated to count.
        if (!url.isEmpty())
            listener_.FrameLoaded(frameId, url);
        return;
    }
    // The blank document the page had before it was sent anywhere is not
    // this navigation's.
    if (!committed_)
        return;
    if (mainFailed_ || url.startsWith(QLatin1String("chrome-error:"))) {
        // The page itself failed: its error was reported, and the engine's
        // own error page is never captured.
        finished_ = true;
        return;
    }
    listener_.PageLoaded(url);
}

void Navigation::OnRequestEnded(const QString& method, const QJsonObject& params)
{
    const auto it = requests_.find(params.value("requestId").toString());
    if (it == requests_.end())
        return;
    const Request request = it->second;
    requests_.erase(it);
    ++requestsDone_;
    ReportProgress();
    if (method == QLatin1String("Network.loadingFailed") && request.isDocument && !params.value("canceled").toBool()) {
        const int number = NetErrorNumber(params.value("errorText").toString());
        if (number != kNetErrorAborted)
            ReportFailure(request.frameId, request.url, number);
    }
}
