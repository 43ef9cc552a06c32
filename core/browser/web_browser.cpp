#include "browser/web_browser.h"

#include "browser/chromium_process.h"
#include "browser/devtools_connection.h"
#include "browser/navigation_address.h"
#include "browser/net_errors.h"
#include "browser/pipe_transport.h"
#include "browser/png_tile.h"
#include "base/capture_error.h"
#include "base/screen_metrics.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {

// A page whose server never answers keeps Page.navigate open; past this the
// load is reported as timed out.
constexpr int kNavigateDeadlineMs = 120000;
// The measuring script waits for fonts and images itself (kSettleLimitMs);
// the call's own deadline covers a page whose script never yields.
constexpr int kMeasureDeadlineMs = 20000;
constexpr int kCaptureDeadlineMs = 60000;

// The engine draws a single capture into one texture; tiles stay well below
// its limit (16384) and keep the decoded tile small.
constexpr int kMaxTileSide = 8192;
constexpr qint64 kMaxTilePixels = 8 * 1024 * 1024;

// Runs when the top-level document has stopped loading. Lazily loaded images
// are made eager (a capture beyond the viewport would not load them), web
// fonts and images get a bounded time to arrive, the page is scrolled to its
// top, and what the renderer reads is measured in the same call.
const char* const kMeasureScript = R"JS(
(async () => {
  const settle = (promise, ms) => Promise.race([promise, new Promise(done => setTimeout(done, ms))]);
  for (const element of document.querySelectorAll('img[loading], iframe[loading]')) {
    if (String(element.loading).toLowerCase() === 'lazy') element.loading = 'eager';
  }
  const images = Array.from(document.images).filter(image => !image.complete).map(image =>
      new Promise(done => { image.addEventListener('load', done, {once: true});
                            image.addEventListener('error', done, {once: true}); }));
  const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
  await settle(Promise.all([fonts, ...images]), %1);
  window.scrollTo(0, 0);
  const size = element => element ? [element.scrollWidth, element.scrollHeight] : null;
  return {readyState: document.readyState, body: size(document.body), root: size(document.documentElement)};
})()
)JS";
constexpr int kSettleLimitMs = 5000;

std::optional<TBrowserElement> ElementFrom(const QJsonValue& value)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2)
        return std::nullopt;
    return TBrowserElement{pair.at(0).toInt(), pair.at(1).toInt()};
}

}  // namespace

TWebBrowserActiveX::TWebBrowserActiveX(QObject* parent)
    : QObject(parent), candidates_(ChromiumProcess::DefaultCandidates())
{
}

TWebBrowserActiveX::~TWebBrowserActiveX()
{
    events_.clear();
    draw_.reset();
    connection_.reset();
    process_.reset();
    retired_.clear();
}

qint64 TWebBrowserActiveX::EngineProcessId() const
{
    return process_ ? qint64(process_->Pid()) : -1;
}

QString TWebBrowserActiveX::EngineProgram() const
{
    return process_ ? process_->Program() : QString();
}

const TBrowserDocument* TWebBrowserActiveX::Document() const
{
    return document_ ? &*document_ : nullptr;
}

bool TWebBrowserActiveX::IsTopLevel(const TBrowserFrame& frame) const
{
    return !mainFrameId_.isEmpty() && frame.Id == mainFrameId_;
}

void TWebBrowserActiveX::SetWidth(int width)
{
    SetSize(width, height_);
}

void TWebBrowserActiveX::SetHeight(int height)
{
    SetSize(width_, height);
}

void TWebBrowserActiveX::SetSize(int width, int height)
{
    const QSize before = ViewportSize();
    width_ = width;
    height_ = height;
    if (ViewportSize() != before)
        ApplyViewport();
}

QSize TWebBrowserActiveX::ViewportSize() const
{
    const int screenHeight = PrimaryScreenSize().height();
    return {std::max(1, width_), std::clamp(height_, 1, std::max(1, screenHeight))};
}

void TWebBrowserActiveX::ApplyViewport()
{
    if (!connection_ || mainSession_.isEmpty())
        return;
    const QSize viewport = ViewportSize();
    const QSize screen = PrimaryScreenSize();
    connection_->Call("Emulation.setDeviceMetricsOverride",
                      {{"width", viewport.width()},
                       {"height", viewport.height()},
                       {"deviceScaleFactor", 1},
                       {"mobile", false},
                       {"screenWidth", screen.width()},
                       {"screenHeight", screen.height()}},
                      mainSession_);
}

void TWebBrowserActiveX::Exec()
{
    emit OptionsDialogRequested();
}

// ---------------------------------------------------------------- engine

void TWebBrowserActiveX::StartEngine()
{
    const QString program = ChromiumProcess::Locate(candidates_);
    if (program.isEmpty()) {
        throw CaptureError(QStringLiteral("No web engine is installed. Install the Debian package %1 "
                                          "(apt-get install %1)")
                               .arg(ChromiumProcess::kPreferredPackage));
    }
    auto process = std::make_unique<ChromiumProcess>(program);
    auto transport = std::make_unique<PipeTransport>(process->TakeWriteFd(), process->TakeReadFd());
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    process_ = std::move(process);
    connect(connection_.get(), &DevToolsConnection::EventReceived, this, &TWebBrowserActiveX::OnEvent);
    connect(connection_.get(), &DevToolsConnection::Disconnected, this,
            [this] { EngineLost(QStringLiteral("The web engine ended unexpectedly")); });
    state_ = EngineState::Starting;
    mainTargetId_.clear();
    mainSession_.clear();
    mainFrameId_.clear();

    // Every page the browser opens is attached before it runs: our own tab
    // (already open, or made below), and any window a page tries to open,
    // which is closed while it still waits.
    connection_->Call("Target.setAutoAttach",
                      {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, {},
                      [this](const DevToolsReply& reply) {
                          if (!reply.ok) {
                              EngineLost(reply.error);
                              return;
                          }
                          if (mainTargetId_.isEmpty())
                              connection_->Call("Target.createTarget", {{"url", "about:blank"}});
                      });
}

// The engine cannot be deleted from inside its own signals; it is kept aside
// and released on the next turn of the event loop (or with the control).
void TWebBrowserActiveX::RetireEngine()
{
    if (!connection_ && !process_)
        return;
    if (connection_)
        connection_->disconnect(this);
    DevToolsConnection* const retiring = connection_.get();
    retired_.emplace_back(std::move(connection_), std::move(process_));
    QTimer::singleShot(0, this, [this] { retired_.clear(); });
    state_ = EngineState::Gone;
    mainTargetId_.clear();
    mainSession_.clear();
    mainFrameId_.clear();
    frameUrls_.clear();
    requests_.clear();
    // The page process can die while the browser and its pipe live on; calls
    // still waiting (a measuring call holds the control's events back) fail
    // now rather than vanish with the connection.
    if (retiring)
        retiring->Close();
}

void TWebBrowserActiveX::EngineLost(const QString& reason)
{
    if (state_ == EngineState::Gone || state_ == EngineState::None)
        return;
    const bool wasLoading = loading_ || pendingAddress_.has_value();
    const QString url = pendingAddress_.value_or(currentUrl_);
    const QString frameId = mainFrameId_;
    loading_ = false;
    pendingAddress_.reset();
    RetireEngine();
    if (draw_)
        FinishDraw(reason);
    // A load cut short by the engine ending is a failed navigation of the
    // page, so whoever waits for it hears of it.
    if (wasLoading) {
        Deliver([this, frameId, url] {
            emit StatusTextChange(QString());
            emit NavigateError(TBrowserFrame{frameId}, url, kNetErrorFailed);
        });
    }
}

// ---------------------------------------------------------------- navigation

void TWebBrowserActiveX::Navigate2(const QString& address)
{
    const QString url = NavigationAddress(address);
    if (state_ == EngineState::None || state_ == EngineState::Gone)
        StartEngine();
    pendingAddress_ = url;
    document_.reset();
    if (state_ == EngineState::Ready)
        SendNavigate();
}

void TWebBrowserActiveX::Stop()
{
    pendingAddress_.reset();
    loading_ = false;
    if (state_ == EngineState::Ready)
        connection_->Call("Page.stopLoading", {}, mainSession_);
}

void TWebBrowserActiveX::SendNavigate()
{
    const QString url = *pendingAddress_;
    pendingAddress_.reset();
    currentUrl_ = url;
    loading_ = true;
    mainFailed_ = false;
    requestsSeen_ = 0;
    requestsDone_ = 0;
    Deliver([this, url] { emit StatusTextChange(QStringLiteral("Opening page %1...").arg(url)); });
    connection_->Call(
        "Page.navigate", {{"url", url}}, mainSession_,
        [this, url](const DevToolsReply& reply) {
            if (!connection_ || !connection_->IsOpen())
                return;  // the engine's end is reported on its own
            if (!reply.ok) {
                connection_->Call("Page.stopLoading", {}, mainSession_);
                ReportFailure(mainFrameId_, url, NetErrorNumber("ERR_TIMED_OUT"));
                return;
            }
            const QString errorText = reply.result.value("errorText").toString();
            if (!errorText.isEmpty() && NetErrorNumber(errorText) != kNetErrorAborted)
                ReportFailure(mainFrameId_, url, NetErrorNumber(errorText));
        },
        kNavigateDeadlineMs);
}

void TWebBrowserActiveX::ReportFailure(const QString& frameId, const QString& url, int statusCode)
{
    if (frameId == mainFrameId_) {
        // One report per navigation of the page: the engine tells of a
        // failed top-level load both as an event and in Page.navigate's answer.
        if (mainFailed_)
            return;
        mainFailed_ = true;
    }
    Deliver([this, frameId, url, statusCode] { emit NavigateError(TBrowserFrame{frameId}, url, statusCode); });
}

// ---------------------------------------------------------------- events

void TWebBrowserActiveX::OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    if (sessionId.isEmpty()) {
        if (method == QLatin1String("Target.attachedToTarget")) {
            OnAttached(params);
        } else if (method == QLatin1String("Target.detachedFromTarget")
                   && params.value("sessionId").toString() == mainSession_ && !mainSession_.isEmpty()) {
            EngineLost(QStringLiteral("The web engine closed the page"));
        }
        return;
    }
    if (sessionId == mainSession_)
        OnPageEvent(method, params);
}

void TWebBrowserActiveX::OnAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value("targetInfo").toObject();
    const QString targetId = info.value("targetId").toString();
    const QString sessionId = params.value("sessionId").toString();
    const bool waiting = params.value("waitingForDebugger").toBool();
    if (info.value("type").toString() == QLatin1String("page")) {
        if (mainTargetId_.isEmpty() && state_ == EngineState::Starting) {
            mainTargetId_ = targetId;
            mainSession_ = sessionId;
            SetUpMainSession(waiting);
        } else if (targetId == mainTargetId_) {
            if (sessionId != mainSession_)
                connection_->Call("Target.detachFromTarget", {{"sessionId", sessionId}});
        } else {
            // A window the page tried to open. It waits for us before it runs,
            // and, sharing the opener's renderer, so does the opener: every
            // request it would make is held back, then it may run on only to
            // be closed, having loaded nothing.
            connection_->Call("Fetch.enable", {{"patterns", QJsonArray{QJsonObject{{"urlPattern", "*"}}}}}, sessionId);
            if (waiting)
                connection_->Call("Runtime.runIfWaitingForDebugger", {}, sessionId);
            connection_->Call("Target.closeTarget", {{"targetId", targetId}});
        }
        return;
    }
    // Workers and other helpers run on unobserved.
    if (waiting)
        connection_->Call("Runtime.runIfWaitingForDebugger", {}, sessionId);
    connection_->Call("Target.detachFromTarget", {{"sessionId", sessionId}});
}

void TWebBrowserActiveX::SetUpMainSession(bool waitingForDebugger)
{
    connection_->Call("Page.enable", {}, mainSession_);
    connection_->Call("Network.enable", {}, mainSession_);
    connection_->Call("Inspector.enable", {}, mainSession_);
    // Before any navigation: the engine honours it only then.
    connection_->Call("Emulation.setScrollbarsHidden", {{"hidden", true}}, mainSession_);
    ApplyViewport();
    connection_->Call("Page.getFrameTree", {}, mainSession_, [this, waitingForDebugger](const DevToolsReply& reply) {
        if (!reply.ok) {
            EngineLost(reply.error);
            return;
        }
        const QJsonObject frame = reply.result.value("frameTree").toObject().value("frame").toObject();
        mainFrameId_ = frame.value("id").toString();
        frameUrls_[mainFrameId_] = frame.value("url").toString();
        if (waitingForDebugger)
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, mainSession_);
        state_ = EngineState::Ready;
        if (pendingAddress_)
            SendNavigate();
    });
}

void TWebBrowserActiveX::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // No dialog may wait for a click that never comes.
        connection_->Call("Page.handleJavaScriptDialog", {{"accept", true}}, mainSession_);
    } else if (method == QLatin1String("Page.windowOpen")) {
        Deliver([this] { emit NewWindow2(); });
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (params.value("frameId").toString() == mainFrameId_)
            mainFailed_ = false;
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value("frame").toObject();
        frameUrls_[frame.value("id").toString()] =
            frame.value("url").toString() + frame.value("urlFragment").toString();
    } else if (method == QLatin1String("Page.frameDetached")) {
        frameUrls_.erase(params.value("frameId").toString());
    } else if (method == QLatin1String("Page.frameStoppedLoading")) {
        const QString frameId = params.value("frameId").toString();
        const QString url = frameUrls_[frameId];
        if (frameId != mainFrameId_) {
            // A frame's first, empty document stops before it has an address;
            // only documents the frame navigated to count.
            if (url.isEmpty())
                return;
            Deliver([this, frameId, url] { emit DocumentComplete(TBrowserFrame{frameId}, url); });
        } else if (mainFailed_ || url.startsWith(QLatin1String("chrome-error:"))) {
            // The page itself failed: its error was reported, and the
            // engine's own error page is never captured.
            loading_ = false;
        } else {
            BeginTopLevelCompletion(url);
        }
    } else if (method == QLatin1String("Network.requestWillBeSent")) {
        const QString requestId = params.value("requestId").toString();
        if (!requests_.count(requestId))
            ++requestsSeen_;
        requests_[requestId] = RequestInfo{params.value("request").toObject().value("url").toString(),
                                           params.value("frameId").toString(),
                                           params.value("type").toString() == QLatin1String("Document")};
        Progress();
    } else if (method == QLatin1String("Network.responseReceived")) {
        const QJsonObject response = params.value("response").toObject();
        const int status = response.value("status").toInt();
        if (params.value("type").toString() == QLatin1String("Document") && status >= 400)
            ReportFailure(params.value("frameId").toString(), response.value("url").toString(), status);
    } else if (method == QLatin1String("Network.loadingFinished") || method == QLatin1String("Network.loadingFailed")) {
        const auto it = requests_.find(params.value("requestId").toString());
        if (it == requests_.end())
            return;
        const RequestInfo request = it->second;
        requests_.erase(it);
        ++requestsDone_;
        Progress();
        if (method == QLatin1String("Network.loadingFailed") && request.isDocument
            && !params.value("canceled").toBool()) {
            const int number = NetErrorNumber(params.value("errorText").toString());
            if (number != kNetErrorAborted)
                ReportFailure(request.frameId, request.url, number);
        }
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
        EngineLost(QStringLiteral("The web engine's page process crashed"));
    }
}

void TWebBrowserActiveX::Progress()
{
    const int done = requestsDone_;
    const int seen = requestsSeen_;
    Deliver([this, done, seen] { emit ProgressChange(done, seen); });
}

void TWebBrowserActiveX::BeginTopLevelCompletion(const QString& url)
{
    ++gate_;
    const QString frameId = mainFrameId_;
    const QString script = QString::fromLatin1(kMeasureScript).arg(kSettleLimitMs);
    connection_->Call(
        "Runtime.evaluate", {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}}, mainSession_,
        [this, url, frameId](const DevToolsReply& reply) {
            if (!connection_ || !connection_->IsOpen()) {
                // The engine's end is reported on its own, as a failed load.
                loading_ = false;
                --gate_;
                FlushEvents();
                return;
            }
            if (!reply.ok) {
                document_ = TBrowserDocument::Failed(reply.error);
            } else if (reply.result.contains("exceptionDetails")) {
                document_ = TBrowserDocument::Failed(
                    QStringLiteral("The document could not be measured: %1")
                        .arg(reply.result.value("exceptionDetails").toObject().value("text").toString()));
            } else {
                const QJsonObject value = reply.result.value("result").toObject().value("value").toObject();
                document_ = TBrowserDocument::Measured(ElementFrom(value.value("body")), ElementFrom(value.value("root")),
                                                       value.value("readyState").toString());
            }
            loading_ = false;
            --gate_;
            // Delivered before whatever arrived while measuring.
            DeliverFirst([this, frameId, url] {
                emit StatusTextChange(QStringLiteral("Done"));
                emit DocumentComplete(TBrowserFrame{frameId}, url);
            });
        },
        kMeasureDeadlineMs);
}

// ---------------------------------------------------------------- drawing

void TWebBrowserActiveX::Draw(QImage& target, DrawCompletion done)
{
    if (draw_)
        throw CaptureError(QStringLiteral("The page is already being drawn"));
    DrawJob job;
    job.target = &target;
    job.done = std::move(done);
    job.serial = ++drawSerial_;
    const QSize viewport = ViewportSize();
    job.viewportWidth = viewport.width();
    job.viewportHeight = viewport.height();
    const int width = std::min(width_, target.width());
    const int height = std::min(height_, target.height());
    if (width > 0 && height > 0) {
        const int tileWidth = std::min(width, kMaxTileSide);
        const int tileHeight = int(std::clamp<qint64>(kMaxTilePixels / tileWidth, 1, kMaxTileSide));
        for (int y = 0; y < height; y += tileHeight)
            for (int x = 0; x < width; x += tileWidth)
                job.tiles.emplace_back(x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y));
    }
    ++gate_;
    draw_ = std::move(job);
    if (state_ != EngineState::Ready) {
        const int serial = draw_->serial;
        QTimer::singleShot(0, this, [this, serial] {
            if (draw_ && draw_->serial == serial)
                FinishDraw(QStringLiteral("The web engine is not running"));
        });
        return;
    }
    if (draw_->tiles.empty()) {
        FinishDraw(QString());
        return;
    }
    RequestTile(0);
}

// The next tile is asked for before the one just drawn is decoded, so the
// engine draws while this process decodes. Only one capture is ever in
// flight: the engine's beyond-viewport captures resize the page's view and
// put it back, and two at once garble each other.
void TWebBrowserActiveX::RequestTile(size_t index)
{
    const QRect tile = draw_->tiles[index];
    const bool beyondViewport = tile.right() >= draw_->viewportWidth || tile.bottom() >= draw_->viewportHeight;
    const int serial = draw_->serial;
    connection_->CallForData(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"optimizeForSpeed", true},
         {"captureBeyondViewport", beyondViewport},
         {"clip", QJsonObject{{"x", tile.x()}, {"y", tile.y()}, {"width", tile.width()}, {"height", tile.height()},
                              {"scale", 1}}}},
        mainSession_,
        [this, index, serial](const DevToolsReply& reply) {
            if (draw_ && draw_->serial == serial)
                PlaceTileFromReply(index, reply);
        },
        kCaptureDeadlineMs);
}

void TWebBrowserActiveX::PlaceTileFromReply(size_t index, const DevToolsReply& reply)
{
    if (!reply.ok) {
        FinishDraw(reply.error);
        return;
    }
    const bool last = index + 1 == draw_->tiles.size();
    if (!last)
        RequestTile(index + 1);
    const QString error = PlaceTile(reply.data, *draw_->target, draw_->tiles[index]);
    if (!error.isEmpty() || last)
        FinishDraw(error);
}

void TWebBrowserActiveX::FinishDraw(const QString& error)
{
    DrawJob job = std::move(*draw_);
    draw_.reset();
    --gate_;
    QPointer<TWebBrowserActiveX> self(this);
    if (job.done)
        job.done(error);
    if (self)
        FlushEvents();
}

// ---------------------------------------------------------------- delivery

void TWebBrowserActiveX::Deliver(std::function<void()> event)
{
    events_.push_back(std::move(event));
    FlushEvents();
}

void TWebBrowserActiveX::DeliverFirst(std::function<void()> event)
{
    events_.push_front(std::move(event));
    FlushEvents();
}

void TWebBrowserActiveX::FlushEvents()
{
    if (flushing_)
        return;  // the outer flush goes on with what was added
    QPointer<TWebBrowserActiveX> self(this);
    flushing_ = true;
    struct Reset {
        QPointer<TWebBrowserActiveX>& self;
        ~Reset()
        {
            if (self)
                self->flushing_ = false;
        }
    } reset{self};
    while (gate_ == 0 && !events_.empty()) {
        const std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
        if (!self)
            return;
    }
}
