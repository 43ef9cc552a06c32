#include "browser/web_browser.h"

#include "base/readable_wait.h"
#include "browser/engine/browser_engine.h"
#include "browser/prepare/open_requests.h"
#include "browser/prepare/paused_requests.h"
#include "browser/engine/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "browser/engine/engine_source.h"
#include "browser/engine/engine_tab.h"
#include "browser/engine/renderer_end.h"
#include "browser/page/navigation_address.h"
#include "browser/page/net_errors.h"
#include "browser/prepare/device_table.h"
#include "browser/prepare/page_preparation.h"
#include "browser/prepare/steering_scripts.h"
#include "browser/page/tiled_draw.h"
#include "browser/page/unpainted_check.h"
#include "base/capture_error.h"
#include "base/stop_request.h"
#include "base/screen_metrics.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QTimer>

#include <utility>

namespace {

// What a page tells of an engine that ended under it. A browser that
// stopped answering fails every page the same way, whatever it was doing.
QString EngineEndText(const BrowserEngine& engine, const QString& doing, const QString& url)
{
    if (engine.StoppedAnswering())
        return engine.EndText();
    return QStringLiteral("%1 while %2 \"%3\".").arg(engine.EndText(), doing, url);
}

}  // namespace

TWebBrowserActiveX::TWebBrowserActiveX(QObject* parent) : TBrowserControl(parent), source_(EngineSource::Own())
{
}

TWebBrowserActiveX::~TWebBrowserActiveX()
{
    events_.Clear();
    draw_.reset();
    drawDone_ = nullptr;
    load_.reset();
    challenge_.reset();
    // Tabs before engines: a tab closes its pages on its engine.
    tab_.reset();
    retiredTabs_.clear();
    engine_.reset();
    retired_.clear();
}

qint64 TWebBrowserActiveX::EngineProcessId() const
{
    return engine_ ? engine_->ProcessId() : -1;
}

QString TWebBrowserActiveX::EngineProgram() const
{
    return engine_ ? engine_->Program() : QString();
}

const TBrowserDocument* TWebBrowserActiveX::Document() const
{
    return document_ ? &*document_ : nullptr;
}

bool TWebBrowserActiveX::IsTopLevel(const TBrowserFrame& frame) const
{
    return load_ && !load_->MainFrameId().isEmpty() && frame.Id == load_->MainFrameId();
}

void TWebBrowserActiveX::Exec()
{
    emit OptionsDialogRequested();
}

// On a page of ours that holds nothing of its own (the next navigation's
// blank page when there is one): reading a selector changes no page.
void TWebBrowserActiveX::CheckSelectors(const QString& selectors, int deadlineMs,
                                        std::function<void(SelectorVerdict)> done)
{
    const PageTarget* page = nullptr;
    if (tab_ && !engine_->IsLost() && !engine_->HasEnded())
        page = tab_->FreshPage() ? tab_->FreshPage() : tab_->CurrentPage();
    if (!page) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(SelectorVerdict::Unknown); });
        return;
    }
    const PageSession session(engine_->Connection(), *page);
    session.Send(
        "Runtime.evaluate", {{"expression", SelectorCheckExpression(selectors)}, {"returnByValue", true}},
        [self = QPointer<TWebBrowserActiveX>(this), done = std::move(done)](const DevToolsReply& reply) {
            const SelectorVerdict verdict = SelectorsRead(reply) ? SelectorVerdict::Valid
                                            : reply.ok           ? SelectorVerdict::Invalid
                                                                 : SelectorVerdict::Unknown;
            // Not on the stack of the engine's reply: done may open a box.
            if (self)
                QTimer::singleShot(0, self, [done, verdict] { done(verdict); });
        },
        deadlineMs);
}

void TWebBrowserActiveX::Deliver(std::function<void()> event)
{
    events_.Post(std::move(event));
}

TWebBrowserActiveX::PageFacts TWebBrowserActiveX::Facts() const
{
    PageFacts facts;
    if (document_)
        facts.title = document_->title();
    if (load_) {
        facts.status = load_->DocumentStatus();
        facts.finalAddress = load_->DocumentUrl();
    }
    return facts;
}

// ---------------------------------------------------------------- size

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
    if (!tab_ || !tab_->CurrentPage())
        return;
    ::ApplyViewport(PageSession(engine_->Connection(), *tab_->CurrentPage()), ViewportSize(), request_);
}

// ---------------------------------------------------------------- engine

void TWebBrowserActiveX::Prestart()
{
    try {
        StartEngine();
    } catch (const CaptureError&) {
        // Navigate2 raises the same error when it is called.
    }
}

void TWebBrowserActiveX::PrepareNextPage()
{
    if (!tab_ || engine_->IsLost() || engine_->HasEnded())
        return;
    if (!sharedSource_ && SoleEngineLaunchFlags(settings_) != engineFlags_) {
        Prestart();
        return;
    }
    tab_->PrepareFreshPage();
}

bool TWebBrowserActiveX::HasNextPage() const
{
    return tab_ && tab_->HasFreshPage();
}

void TWebBrowserActiveX::UseEngineSource(std::shared_ptr<EngineSource> source)
{
    if (source == source_)
        return;
    if (tab_)
        RetireEngine();
    source_ = std::move(source);
    sharedSource_ = true;
}

void TWebBrowserActiveX::UseEngine(std::shared_ptr<BrowserEngine> engine)
{
    if (sharedSource_ && engine && source_->Live() == engine)
        return;
    UseEngineSource(EngineSource::Given(std::move(engine)));
}

void TWebBrowserActiveX::SetEngineCandidates(const QStringList& candidates)
{
    if (!sharedSource_)
        source_->SetCandidates(candidates);
}

void TWebBrowserActiveX::AskEngineVersion()
{
    engineVersion_.clear();
    engineUserAgent_.clear();
    versionKnown_ = false;
    BrowserEngine* const engine = engine_.get();
    engine->Connection().Call("Browser.getVersion", {}, {}, [this, engine](const DevToolsReply& reply) {
        if (engine != engine_.get())
            return;
        versionKnown_ = true;
        engineVersion_ = reply.result.value("product").toString();
        engineUserAgent_ = reply.result.value("userAgent").toString();
        emit EngineVersionKnown();
        SendWhenPageReady();
    });
}

void TWebBrowserActiveX::StartEngine()
{
    // Settings taken only at the engine's start: an engine of our own with
    // other flags gives way to a new one that takes them.
    const QStringList flags = sharedSource_ ? QStringList() : SoleEngineLaunchFlags(settings_);
    if (tab_ && !sharedSource_ && !engine_->IsLost() && flags != engineFlags_)
        RetireEngine();
    if (tab_ && !engine_->IsLost())
        return;
    if (tab_)
        EngineLost(QStringLiteral("The web engine ended unexpectedly"));
    std::shared_ptr<BrowserEngine> engine = source_->Engine(flags);
    // A remote engine lost already (a list's pages between two attempts to
    // reach it again): the page fails at once, saying what became of it.
    if (engine->IsLost())
        throw CaptureError(EngineEndText(*engine, QStringLiteral("loading"), NavigationAddress(request_.Address)));
    engine_ = std::move(engine);
    engineFlags_ = flags;
    tab_ = std::make_unique<EngineTab>(engine_,
                                       sharedSource_ ? EngineTab::Contexts::OwnContexts : EngineTab::Contexts::Default);
    connect(tab_.get(), &EngineTab::FreshPageReady, this, &TWebBrowserActiveX::SendWhenPageReady);
    connect(tab_.get(), &EngineTab::PageEvent, this, &TWebBrowserActiveX::OnPageEvent);
    connect(tab_.get(), &EngineTab::Lost, this, &TWebBrowserActiveX::EngineLost);
    AskEngineVersion();
    // The first page is made now, so the first navigation finds it ready.
    tab_->PrepareFreshPage();
}

// Neither a tab nor an engine can be deleted from inside its own signals;
// both are kept aside and released on the next turn of the event loop (or
// with the control).
void TWebBrowserActiveX::RetireEngine()
{
    if (!tab_)
        return;
    tab_->disconnect(this);
    retiredTabs_.push_back(std::move(tab_));
    const std::shared_ptr<BrowserEngine> engine = std::exchange(engine_, nullptr);
    QTimer::singleShot(0, this, [this] {
        retiredTabs_.clear();
        retired_.clear();
    });
    // A shared engine lives on for the other controls; only its owner ends it.
    if (sharedSource_)
        return;
    retired_.push_back(engine);
    // Calls still waiting fail now rather than vanish with the connection;
    // the navigation they belong to has already been told the engine ended.
    engine->Close();
}

void TWebBrowserActiveX::EngineLost(const QString& reason)
{
    // Only the page went (its page process crashed, or it was closed),
    // while the engine lives on.
    const bool pageOnly = engine_ && !engine_->IsLost() && !engine_->HasEnded();
    const std::shared_ptr<Navigation> load = load_;
    const bool wasLoading = load && load->IsLoading();
    if (load)
        load->End();
    for (; measuring_ > 0; --measuring_)
        events_.Release();
    // A crashed page says so, not that it could not be retrieved.
    const bool crashed = pageOnly && IsRendererEndText(reason);
    const QString loadError = crashed      ? reason
                              : wasLoading ? EngineFailureText(reason, QStringLiteral("loading"))
                                           : QString();
    // The draw's calls fail as the engine is closed, each with a text of its
    // own; its end is told here, once.
    const std::optional<QString> drawError = draw_ ? std::optional(EngineFailureText(reason, QStringLiteral("drawing")))
                                                   : std::nullopt;
    draw_.reset();
    RetireEngine();
    if (wasLoading) {
        if (pageOnly && !crashed) {
            // The page took its own page process down (or closed itself):
            // a failed navigation of the page, as a page that cannot be
            // shown is.
            Deliver([this, frameId = load->MainFrameId(), url = load->Url()] {
                emit StatusTextChange(QString());
                emit NavigateError(TBrowserFrame{frameId}, url, kNetErrorFailed);
            });
        } else {
            // The engine is at fault, not the page.
            Deliver([this, loadError] {
                emit StatusTextChange(QString());
                emit EngineFailed(loadError);
            });
        }
    }
    if (drawError)
        FinishDraw(Result<void>::Failed(*drawError));
}

QString TWebBrowserActiveX::EngineFailureText(const QString& reason, const QString& doing) const
{
    // A call failed by the closing pipe names the call that was waiting;
    // what the user needs to know is that the engine ended.
    // The page's own process that ended first is why, though the engine
    // ended right after it (as it does when that process ends mid-capture).
    const bool ended = !engine_ || engine_->HasEnded();
    const bool pageFirst = IsRendererEndText(reason);
    if (ended && engine_ && !pageFirst)
        return EngineEndText(*engine_, doing, load_ ? load_->Url() : QString());
    return QStringLiteral("%1 while %2 \"%3\".")
        .arg(!ended || pageFirst ? reason
             : engine_           ? engine_->EndText()
                                 : QStringLiteral("The web engine ended unexpectedly"),
             doing, load_ ? load_->Url() : QString());
}

// ---------------------------------------------------------------- navigation

void TWebBrowserActiveX::Navigate2(const PageRequest& request)
{
    const QString url = NavigationAddress(request.Address);
    // A browser elsewhere would look for the file on its own machine.
    if (source_->IsRemote() && QUrl(url).isLocalFile())
        throw CaptureError(RemoteLocalFileText(url, source_->RemoteName()));
    // Whatever the previous navigation still had coming goes with it.
    if (load_)
        load_->Stop();
    load_.reset();
    document_.reset();
    draw_.reset();
    drawDone_ = nullptr;
    nextPageWhileDrawn_ = false;
    measuring_ = 0;
    events_.Clear();
    ++navigations_;
    challenge_.reset();
    preparing_ = false;
    request_ = request;
    // A device's page loads at the device's viewport.
    if (const DeviceProfile* device = FindDevice(request_.Device)) {
        width_ = device->width;
        height_ = device->height;
    }
    steeringFiles_.reset();
    if (const QStringList waiting = ReadableWait::Waiting(SteeringFiles(request_)); waiting.isEmpty()) {
        Result<PageSteering> steering = SteeringOf(request_, QDateTime::currentSecsSinceEpoch());
        if (!steering && steering.FailureKind() == TFailureKind::Stopped)
            throw StoppedError();
        if (!steering)
            throw CaptureError(steering.FailureText());
        steering_ = std::move(steering.Value());
    } else {
        steering_ = PageSteering();
        steeringFiles_ = std::make_unique<ReadableWait>(waiting, [this] { SteeringFilesReady(); });
    }
    StartEngine();
    Navigation::Listener& listener = *this;
    load_ = std::make_shared<Navigation>(url, listener);
    SendWhenPageReady();
}

void TWebBrowserActiveX::Stop()
{
    steeringFiles_.reset();
    if (load_)
        load_->Stop();
}

// The files have something to read now: they are read, and the page goes
// on; one that cannot be used fails the capture as it would have at once.
void TWebBrowserActiveX::SteeringFilesReady()
{
    Result<PageSteering> steering = SteeringOf(request_, QDateTime::currentSecsSinceEpoch());
    if (!steering) {
        steeringFiles_.reset();
        if (load_)
            load_->Stop();
        Deliver([this, text = steering.FailureText()] {
            emit StatusTextChange(QString());
            emit EngineFailed(text);
        });
        return;
    }
    steering_ = std::move(steering.Value());
    steeringFiles_.reset();
    SendWhenPageReady();
}

void TWebBrowserActiveX::SendWhenPageReady()
{
    if (!load_ || load_->IsSent() || load_->IsStopped() || !tab_ || preparing_ || steeringFiles_)
        return;
    tab_->WantOwnContext(OwnContextOptions(request_));
    if (!tab_->HasFreshPage()) {
        // The page of the previous navigation goes now, not once the new one
        // is ready: nothing it still has running may happen meanwhile.
        tab_->PrepareFreshPage();
        tab_->CloseCurrentPage();
        return;
    }
    // Languages without a user agent of the user's go with the engine's own,
    // which the engine tells once it runs.
    if (NeedsEngineUserAgent(request_) && !versionKnown_)
        return;
    const PageSession page(engine_->Connection(), tab_->TakeFreshPage());
    if (steering_.answersChallenge || !steering_.headers.isEmpty() || !request_.BlockedTypes.isEmpty())
        challenge_ = std::make_unique<PausedRequests>(page, load_->Url(),
                                                      PausedRequests::Steering{steering_.headers,
                                                                               steering_.answersChallenge,
                                                                               steering_.user, steering_.password,
                                                                               request_.BlockedTypes});
    steering_.openRequests = request_.Settle ? std::make_shared<OpenRequests>() : nullptr;
    preparing_ = true;
    const PreparedPage prepared{page, request_, steering_, load_->Url(), ViewportSize(), engineUserAgent_};
    PrepareBeforeLoad(prepared, [this, weak = std::weak_ptr<Navigation>(load_), page](const BeforeLoadEnd& end) {
        // The page before goes once the new page's settings are answered
        // (the engine would answer them only after closing it), before
        // anything of the new page loads.
        if (tab_)
            tab_->CloseLeavingPage();
        const std::shared_ptr<Navigation> load = weak.lock();
        if (!load || load != load_ || !load->IsLoading())
            return;
        preparing_ = false;
        if (!end) {
            load->Stop();
            Deliver([this, end] {
                emit StatusTextChange(QString());
                if (end.FailureKind() == TFailureKind::Request)
                    emit RequestRefused(end.FailureText());
                else
                    emit EngineFailed(end.FailureText());
            });
            return;
        }
        load->Send(page);
        Deliver([this, url = load->Url()] { emit StatusTextChange(QStringLiteral("Opening page %1...").arg(url)); });
    });
}

void TWebBrowserActiveX::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (steering_.openRequests)
        steering_.openRequests->OnPageEvent(method, params);
    if (challenge_ && challenge_->OnPageEvent(method, params))
        return;
    // The top frame starts a new document while the loaded one is prepared
    // (a script set location or reloaded): what was prepared is gone.
    if (measuring_ > 0 && load_ && load_->IsLoading() && method == QLatin1String("Page.frameStartedLoading")
        && params.value("frameId").toString() == load_->MainFrameId()) {
        NavigatedAway();
        return;
    }
    if (load_)
        load_->OnPageEvent(method, params);
}

// The capture fails at once rather than follow the new document: what the
// preparation did (styles, a script, a wait) was for the one that went.
void TWebBrowserActiveX::NavigatedAway()
{
    load_->Stop();
    load_->End();
    for (; measuring_ > 0; --measuring_)
        events_.Release();
    Deliver([this] {
        emit StatusTextChange(QString());
        emit EngineFailed(QStringLiteral("The page navigated away while it was prepared."));
    });
}

void TWebBrowserActiveX::NavigationFailed(const QString& frameId, const QString& url, int statusCode)
{
    Deliver([this, frameId, url, statusCode] { emit NavigateError(TBrowserFrame{frameId}, url, statusCode); });
}

void TWebBrowserActiveX::FrameLoaded(const QString& frameId, const QString& url)
{
    Deliver([this, frameId, url] { emit DocumentComplete(TBrowserFrame{frameId}, url); });
}

void TWebBrowserActiveX::ProgressChanged(int progress, int progressMax)
{
    Deliver([this, progress, progressMax] { emit ProgressChange(progress, progressMax); });
}

void TWebBrowserActiveX::WindowOpened()
{
    Deliver([this] { emit NewWindow2(); });
}

// The top-level document is prepared for the capture and measured before its
// completion is announced; events arriving meanwhile wait.
void TWebBrowserActiveX::PageLoaded(const QString& url)
{
    ++measuring_;
    events_.Hold();
    PrepareAfterLoad(load_->Session(), request_, steering_,
                     [this, weak = std::weak_ptr<Navigation>(load_), url](std::optional<TBrowserDocument> document) {
                         const std::shared_ptr<Navigation> load = weak.lock();
                         if (!load || load != load_ || load->HasEnded())
                             return;  // an earlier navigation's, or the engine ended
                         --measuring_;
                         events_.Release();
                         if (!document) {
                             events_.Flush();  // the engine's end follows and is reported
                             return;
                         }
                         load->Finish();
                         document_ = std::move(*document);
                         // Delivered before whatever arrived while measuring.
                         events_.PostFirst([this, frameId = load->MainFrameId(), url] {
                             emit StatusTextChange(QStringLiteral("Done"));
                             emit DocumentComplete(TBrowserFrame{frameId}, url);
                         });
                     });
}

// ---------------------------------------------------------------- drawing

void TWebBrowserActiveX::DrawArea(QImage& target, QRect area, DrawCompletion done)
{
    if (draw_)
        throw CaptureError(QStringLiteral("The page is already being drawn"));
    const auto draw = std::make_shared<TiledDraw>(target, area, request_.DeviceScale, ViewportSize(),
                                                  request_.JavaScript);
    draw_ = draw;
    drawDone_ = std::move(done);
    drawGaps_.clear();
    events_.Hold();
    const std::weak_ptr<TiledDraw> weak = draw;
    if (!engine_ || !load_ || !load_->IsSent() || load_->HasEnded()) {
        QTimer::singleShot(0, this, [this, weak] {
            if (!weak.expired() && weak.lock() == draw_)
                FinishDraw(Result<void>::Failed(QStringLiteral("The web engine is not running")));
        });
        return;
    }
    if (FramePump* frames = load_->Frames()) {
        frames->Run();
        draw->UseFrames(frames);
    }
    draw->OnRowsPlaced([this, weak](int rows) {
        if (!weak.expired() && weak.lock() == draw_)
            emit RowsDrawn(rows);
    });
    draw->OnFirstTileAsked([this] {
        if (std::exchange(nextPageWhileDrawn_, false) && tab_ && !engine_->IsLost() && !engine_->HasEnded())
            tab_->PrepareFreshPage();
    });
    // What the page has not loaded by the first tile is missing from the
    // picture, and the draw says so.
    CheckUnpainted(load_->Session(), area, [this, weak](const QString& missing) {
        if (weak.expired() || weak.lock() != draw_)
            return;
        drawGaps_ = missing;
        if (!engine_ || !load_ || load_->HasEnded()) {
            FinishDraw(Result<void>::Failed(QStringLiteral("The web engine is not running")));
            return;
        }
        draw_->Start(load_->Session(), [this, weak](const QString& error) {
            if (weak.expired() || weak.lock() != draw_)
                return;
            // The tiles' end tells a failure by its text.
            if (error.isEmpty()) {
                FinishDraw(Result<void>());
                return;
            }
            const bool engineEnded = !engine_ || engine_->HasEnded();
            FinishDraw(Result<void>::Failed(engineEnded ? EngineFailureText(error, QStringLiteral("drawing")) : error));
        });
    });
}

TEventHold TWebBrowserActiveX::HoldEvents()
{
    events_.Hold();
    return TEventHold([self = QPointer<TWebBrowserActiveX>(this), navigation = navigations_] {
        if (!self || self->navigations_ != navigation)
            return;
        self->events_.Release();
        self->events_.Flush();
    });
}

void TWebBrowserActiveX::FinishDraw(const Result<void>& drawn)
{
    draw_.reset();
    // Drawn: the page the picture came from needs no more frames (a page
    // kept idle costs nothing); a draw asked for again gives them anew.
    if (load_ && load_->Frames())
        load_->Frames()->Pause();
    const DrawCompletion done = std::move(drawDone_);
    drawDone_ = nullptr;
    events_.Release();
    QPointer<TWebBrowserActiveX> self(this);
    if (done)
        done(drawn);
    if (self)
        events_.Flush();
}
