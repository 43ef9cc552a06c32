#include "browser/engine/engine_tab.h"

#include "browser/engine/renderer_end.h"

namespace {

// The browser's session tells a page's end right after the page's own.
constexpr int kCrashStatusWaitMs = 1000;

}  // namespace

EngineTab::EngineTab(std::shared_ptr<BrowserEngine> engine, Contexts contexts, QObject* parent)
    : QObject(parent),
      engine_(std::move(engine)),
      contexts_(contexts)
{
    // An engine that ends while a page's end is told ended after it (the
    // engine ends with a page's process that ends while it draws the page).
    connect(engine_.get(), &BrowserEngine::Lost, this, [this](const QString& reason) {
        Lose(crashWait_.isActive() ? RendererEndText(QString(), engine_->TakeNewErrorOutput()) : reason);
    });
    crashWait_.setSingleShot(true);
    crashWait_.setInterval(kCrashStatusWaitMs);
    connect(&crashWait_, &QTimer::timeout, this,
            [this] { Lose(RendererEndText(QString(), engine_->TakeNewErrorOutput())); });
}

EngineTab::~EngineTab()
{
    for (const std::optional<PageTarget>* page : {&fresh_, &current_, &leaving_, &replaced_})
        if (*page)
            ClosePage(**page);
    // Contexts whose page is still being made go too, and that page with them.
    for (const QString& contextId : contextIds_)
        engine_->DisposeContext(contextId);
}

void EngineTab::PrepareFreshPage()
{
    if (lost_ || engine_->IsLost() || preparing_ || fresh_)
        return;
    preparing_ = true;
    makingWith_ = wish_;
    const auto made = [this](const PageTarget* page, const QString& error) { PageMade(page, error); };
    // A tab alone on its engine draws its pages on frames of its own; the
    // pages of an engine shared by several tabs draw their own, so that no
    // page waits for another's frame.
    const bool framesOurs = contexts_ == Contexts::Default;
    if (contexts_ == Contexts::Default && !wish_) {
        if (!engine_->TakeFirstTab(this, made, framesOurs))
            engine_->CreatePage(QString(), this, made, framesOurs);
        return;
    }
    engine_->CreateContext(this, wish_.value_or(ContextOptions()),
                           [this, made, framesOurs](const QString& contextId, const QString& error) {
                               if (!error.isEmpty()) {
                                   Lose(error);
                                   return;
                               }
                               contextIds_.insert(contextId);
                               engine_->CreatePage(contextId, this, made, framesOurs);
                           });
}

void EngineTab::PageMade(const PageTarget* page, const QString& error)
{
    preparing_ = false;
    if (!page) {
        Lose(error);
        return;
    }
    fresh_ = *page;
    freshWith_ = makingWith_;
    engine_->Listen(page->sessionId, *this);
    if (const std::optional<PageTarget> replaced = std::exchange(replaced_, std::nullopt))
        ClosePage(*replaced);
    // The wish changed while the page was made.
    if (freshWith_ != wish_) {
        WantOwnContext(wish_);
        return;
    }
    emit FreshPageReady();
}

void EngineTab::WantOwnContext(const std::optional<ContextOptions>& options)
{
    wish_ = options;
    if (!fresh_ || freshWith_ == wish_)
        return;
    if (const std::optional<PageTarget> replaced = std::exchange(replaced_, std::nullopt))
        ClosePage(*replaced);
    replaced_ = std::exchange(fresh_, std::nullopt);
    PrepareFreshPage();
}

PageTarget EngineTab::TakeFreshPage()
{
    CloseLeavingPage();
    leaving_ = std::exchange(current_, std::nullopt);
    current_ = std::exchange(fresh_, std::nullopt);
    wish_ = std::nullopt;
    return *current_;
}

void EngineTab::CloseLeavingPage()
{
    if (const std::optional<PageTarget> page = std::exchange(leaving_, std::nullopt))
        ClosePage(*page);
}

void EngineTab::CloseCurrentPage()
{
    CloseLeavingPage();
    if (const std::optional<PageTarget> page = std::exchange(current_, std::nullopt))
        ClosePage(*page);
}

void EngineTab::ClosePage(const PageTarget& page)
{
    contextIds_.erase(page.browserContextId);
    engine_->ClosePage(page);
}

void EngineTab::SessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    if (method == QLatin1String("Inspector.targetCrashed")) {
        if (!lost_ && !crashWait_.isActive())
            crashWait_.start();
        return;
    }
    if (current_ && sessionId == current_->sessionId)
        emit PageEvent(method, params);
}

void EngineTab::SessionCrashed(const QString& sessionId, const QString& status)
{
    (void)sessionId;
    Lose(RendererEndText(status, engine_->TakeNewErrorOutput()));
}

void EngineTab::SessionDetached(const QString& sessionId)
{
    (void)sessionId;
    Lose(QStringLiteral("The web engine closed the page"));
}

void EngineTab::Lose(const QString& reason)
{
    if (lost_)
        return;
    lost_ = true;
    crashWait_.stop();
    emit Lost(reason);
}
