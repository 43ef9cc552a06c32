/*
 * Makes pages ahead of their use, so that a load can begin on one that is already set up. A page
 * moves through three slots: settingUp_, then fresh_ once it is ready, then current_ once
 * TakeFreshPage hands it out. Unless the contexts are the default ones, each page is made in a
 * browser context of its own, noted in contextIds_ until it is disposed of. After a loss no
 * further page is prepared.
 */
#include "browser/engine_tab.h"

#include "browser/devtools_connection.h"

#include <QPointer>

EngineTab::EngineTab(std::shared_ptr<BrowserEngine> engine, Contexts contexts, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), contexts_(contexts)
{
    engine_->AddTab(*this);
}

EngineTab::~EngineTab()
{
    engine_->RemoveTab(*this);
    // ClosePage takes a page's context out of contextIds_, so the loop after this one meets only
    // contexts whose page has not reached a slot.
    for (const std::optional<PageTarget>* page : {&settingUp_, &fresh_, &current_})
        if (*page)
            ClosePage(**page);
    // Contexts whose page is still being made go too, and that page with them.
    for (const QString& contextId : contextIds_)
        engine_->Connection().Call("Target.disposeBrowserContext", {{"browserContextId", contextId}});
}

bool EngineTab::OwnsSession(const QString& sessionId) const
{
    for (const std::optional<PageTarget>* page : {&settingUp_, &fresh_, &current_})
        if (*page && (*page)->sessionId == sessionId)
            return true;
    return false;
}

bool EngineTab::OwnsTarget(const QString& targetId) const
{
    for (const std::optional<PageTarget>* page : {&settingUp_, &fresh_, &current_})
        if (*page && (*page)->targetId == targetId)
            return true;
    return false;
}

void EngineTab::PrepareFreshPage()
{
    // At most one page is on its way or waiting: preparing_ covers the time until SettingUp,
    // settingUp_ the time until SetUpDone, so repeated calls do nothing.
    if (lost_ || engine_->IsLost() || preparing_ || settingUp_ || fresh_)
        return;
    preparing_ = true;
    if (contexts_ == Contexts::Default) {
        if (!engine_->TakeFirstTab(*this))
            engine_->CreatePage(*this, QString());
        return;
    }
    BrowserEngine* const engine = engine_.get();
    // The context goes with the connection too, should we go before we
    // dispose of it ourselves.
    engine->Connection().Call("Target.createBrowserContext", {{"disposeOnDetach", true}}, {},
                              [engine, weak = QPointer<EngineTab>(this)](const DevToolsReply& reply) {
                                  const QString contextId = reply.result.value("browserContextId").toString();
                                  // The tab went before the reply came, so its destructor never
                                  // knew this context's id; it is disposed of here through the
                                  // engine pointer, captured apart from the tab.
                                  if (!weak) {
                                      if (reply.ok)
                                          engine->Connection().Call("Target.disposeBrowserContext",
                                                                    {{"browserContextId", contextId}});
                                      return;
                                  }
                                  if (!reply.ok) {
                                      weak->Lose(reply.error);
                                      return;
                                  }
                                  // Noted before the page is asked for: the destructor can then
                                  // dispose of the context, and SettingUp knows it as our own.
                                  weak->contextIds_.insert(contextId);
                                  engine->CreatePage(*weak, contextId);
                              });
}

void EngineTab::SettingUp(const PageTarget& page)
{
    preparing_ = false;
    settingUp_ = page;
    // The engine names every page's context, the default one included; only
    // a context of our own goes with its page.
    if (!contextIds_.contains(page.browserContextId))
        settingUp_->browserContextId.clear();
}

void EngineTab::SetUpDone(const QString& frameId)
{
    settingUp_->frameId = frameId;
    // The exchange empties settingUp_; a plain move would leave it filled, and PrepareFreshPage
    // would then return early for good.
    fresh_ = std::exchange(settingUp_, std::nullopt);
    emit FreshPageReady();
}

// To be called only while fresh_ holds a page, as after FreshPageReady. The page used before is
// closed first, and fresh_ is left empty for the next PrepareFreshPage.
PageTarget EngineTab::TakeFreshPage()
{
    CloseCurrentPage();
    current_ = std::exchange(fresh_, std::nullopt);
    return *current_;
}

void EngineTab::CloseCurrentPage()
{
    if (const std::optional<PageTarget> page = std::exchange(current_, std::nullopt))
        ClosePage(*page);
}

void EngineTab::ClosePage(const PageTarget& page)
{
    // SettingUp blanks the context id of a page that has no context of its own, so only the page
    // itself is closed.
    if (page.browserContextId.isEmpty()) {
        engine_->Connection().Call("Target.closeTarget", {{"targetId", page.targetId}});
        return;
    }
    // Disposing of the context closes its pages and forgets what they kept.
    contextIds_.erase(page.browserContextId);
    engine_->Connection().Call("Target.disposeBrowserContext", {{"browserContextId", page.browserContextId}});
}

void EngineTab::OnSessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    // The session is not compared here, so the crash of a page still waiting loses the tab as
    // well; other events pass only from the current page.
    if (method == QLatin1String("Inspector.targetCrashed")) {
        Lose(QStringLiteral("The web engine's page process crashed"));
        return;
    }
    if (current_ && sessionId == current_->sessionId)
        emit PageEvent(method, params);
}

void EngineTab::Lose(const QString& reason)
{
    if (lost_)
        return;
    // Set before the signal, so that a call to Lose from a connected slot returns at once and Lost
    // is emitted only once.
    lost_ = true;
    emit Lost(reason);
}
