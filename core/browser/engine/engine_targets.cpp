#include "browser/engine/engine_targets.h"

#include "browser/devtools/devtools_connection.h"
#include "browser/engine/engine_link.h"

#include <QJsonArray>

#include <algorithm>

EngineTargets::EngineTargets(EngineLink& link) : link_(link), firstTabGone_(link.IsRemote())
{
}

DevToolsConnection& EngineTargets::Connection()
{
    return link_.Connection();
}

void EngineTargets::Attach()
{
    // Every page the browser opens is attached before it runs: our own tabs,
    // and any window a page tries to open, which is closed while it waits
    // (a remote engine's pages of other contexts are let go at once).
    Connection().Call("Target.setAutoAttach",
                      {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, {},
                      [this](const DevToolsReply& reply) {
                          if (!reply.ok) {
                              link_.Lose(reply.error);
                              return;
                          }
                          link_.MarkAnswered();
                          awaitingFirstTab_ = false;
                          if (firstTab_)
                              return;
                          // No tab of the engine's own came: the one waiting
                          // for it gets a new page instead.
                          firstTabGone_ = true;
                          if (std::optional<PageWanted> wanted = std::exchange(firstTabWanted_, std::nullopt);
                              wanted && wanted->owner)
                              CreatePage(QString(), wanted->owner, std::move(wanted->made), wanted->framesOurs);
                      });
    // Only the browser's own session tells how a page's process ended
    // (Target.targetCrashed), and only to a client that watches its pages.
    Connection().Call("Target.setDiscoverTargets",
                      {{"discover", true}, {"filter", QJsonArray{QJsonObject{{"type", "page"}}}}});
}

bool EngineTargets::IsHandedOut(const QString& targetId) const
{
    return handedOut_.contains(targetId);
}

void EngineTargets::CreateContext(QObject* owner, const ContextOptions& options,
                                  std::function<void(const QString& contextId, const QString& error)> done)
{
    // The context goes with the connection too, should its owner go before
    // it is disposed of.
    QJsonObject params{{"disposeOnDetach", true}};
    if (!options.proxyServer.isEmpty()) {
        params.insert("proxyServer", options.proxyServer);
        // The engine sends nothing for loopback addresses through a proxy
        // unless told so: a proxy asked for takes every request.
        params.insert("proxyBypassList", "<-loopback>");
    }
    Connection().Call("Target.createBrowserContext", params, {},
                      [this, weak = QPointer<QObject>(owner), done = std::move(done)](const DevToolsReply& reply) {
                          const QString contextId = reply.result.value("browserContextId").toString();
                          if (!weak) {
                              if (reply.ok)
                                  Connection().Call("Target.disposeBrowserContext", {{"browserContextId", contextId}});
                              return;
                          }
                          if (!reply.ok) {
                              done(QString(), reply.error);
                              return;
                          }
                          ownContexts_.insert(contextId);
                          done(contextId, QString());
                      });
}

void EngineTargets::DisposeContext(const QString& browserContextId)
{
    ownContexts_.erase(browserContextId);
    Connection().Call("Target.disposeBrowserContext", {{"browserContextId", browserContextId}});
}

void EngineTargets::ClosePage(const PageTarget& page)
{
    StopListening(page.sessionId);
    handedOut_.erase(page.targetId);
    // Disposing of the context closes its pages and forgets what they kept.
    if (!page.browserContextId.isEmpty() && ownContexts_.contains(page.browserContextId))
        DisposeContext(page.browserContextId);
    else
        Connection().Call("Target.closeTarget", {{"targetId", page.targetId}});
}

bool EngineTargets::TakeFirstTab(QObject* owner, PageMade made, bool framesOurs)
{
    // The engine's own tab draws frames of its own, unless every page of
    // the engine draws ours.
    if (firstTabGone_ || (framesOurs && link_.DrivesFrames() && !link_.AllFramesOurs()))
        return false;
    framesOurs = (framesOurs || link_.AllFramesOurs()) && link_.DrivesFrames();
    if (firstTab_) {
        firstTabGone_ = true;
        SetUpPage(PageWanted{owner, std::move(made), framesOurs}, *std::exchange(firstTab_, std::nullopt));
        return true;
    }
    if (firstTabWanted_ && firstTabWanted_->owner && firstTabWanted_->owner != owner)
        return false;
    firstTabWanted_ = PageWanted{owner, std::move(made), framesOurs};
    return true;
}

void EngineTargets::CreatePage(const QString& browserContextId, QObject* owner, PageMade made, bool framesOurs)
{
    // On an engine all of whose pages draw our frames, any page needs them.
    framesOurs = (framesOurs || link_.AllFramesOurs()) && link_.DrivesFrames();
    if (link_.WasLost())
        return;
    ++creating_;
    QJsonObject params{{"url", "about:blank"}};
    if (!browserContextId.isEmpty())
        params.insert("browserContextId", browserContextId);
    // Only at its making can a page be told to wait for our frames.
    if (framesOurs)
        params.insert("enableBeginFrameControl", true);
    Connection().Call("Target.createTarget", params, {},
                      [this, wanted = PageWanted{owner, std::move(made), framesOurs},
                       browserContextId](const DevToolsReply& reply) {
                          --creating_;
                          if (!reply.ok) {
                              if (wanted.owner)
                                  wanted.made(nullptr, reply.error);
                              return;
                          }
                          const QString targetId = reply.result.value("targetId").toString();
                          if (!wanted.owner) {
                              // Its owner went meanwhile; its context has gone with it.
                              if (browserContextId.isEmpty())
                                  Connection().Call("Target.closeTarget", {{"targetId", targetId}});
                          }
                          OnCreated(wanted, targetId);
                      });
}

// The new page may have attached before the engine named it; every other
// page that attached meanwhile was opened by a page, and is refused once no
// page of ours is on its way any more.
void EngineTargets::OnCreated(PageWanted wanted, const QString& targetId)
{
    const auto match = std::find_if(undecided_.begin(), undecided_.end(),
                                    [&](const Attachment& page) { return page.targetId == targetId; });
    if (match != undecided_.end()) {
        const Attachment page = *match;
        undecided_.erase(match);
        if (wanted.owner)
            SetUpPage(std::move(wanted), page);
    } else if (wanted.owner) {
        created_[targetId] = std::move(wanted);
    }
    if (creating_ == 0) {
        for (const Attachment& page : std::exchange(undecided_, {}))
            Refuse(page);
    }
}

void EngineTargets::OnBrowserEvent(const QString& method, const QJsonObject& params)
{
    if (method == QLatin1String("Target.attachedToTarget")) {
        OnAttached(params);
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        const QString detached = params.value("sessionId").toString();
        if (const auto setting = settingUp_.find(detached); setting != settingUp_.end()) {
            const PageWanted wanted = std::move(setting->second);
            settingUp_.erase(setting);
            std::erase_if(handedOut_, [&](const auto& entry) { return entry.second == detached; });
            if (wanted.owner)
                wanted.made(nullptr, QStringLiteral("The web engine closed the page"));
        } else if (const auto listener = listeners_.find(detached); listener != listeners_.end()) {
            listener->second->SessionDetached(detached);
        }
    } else if (method == QLatin1String("Target.targetCrashed")) {
        const auto page = handedOut_.find(params.value("targetId").toString());
        if (page == handedOut_.end())
            return;
        if (const auto listener = listeners_.find(page->second); listener != listeners_.end())
            listener->second->SessionCrashed(page->second, params.value("status").toString());
    }
}

void EngineTargets::OnSessionEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    if (const auto listener = listeners_.find(sessionId); listener != listeners_.end())
        listener->second->SessionEvent(sessionId, method, params);
}

void EngineTargets::OnAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value("targetInfo").toObject();
    const Attachment page{info.value("targetId").toString(), params.value("sessionId").toString(),
                          params.value("waitingForDebugger").toBool(), info.value("browserContextId").toString()};
    if (info.value("type").toString() != QLatin1String("page")
        || (link_.IsRemote() && !ownContexts_.contains(page.browserContextId))) {
        // Workers and other helpers run on unobserved; so do a remote
        // engine's pages that are not in a context of ours.
        if (page.waiting)
            Connection().Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        Connection().Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    if (IsHandedOut(page.targetId)) {
        if (handedOut_.at(page.targetId) != page.sessionId)
            Connection().Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    const bool hasOpener = !info.value("openerId").toString().isEmpty();
    if (const auto created = created_.find(page.targetId); created != created_.end()) {
        PageWanted wanted = std::move(created->second);
        created_.erase(created);
        if (wanted.owner)
            SetUpPage(std::move(wanted), page);
        else
            Refuse(page);
    } else if (awaitingFirstTab_ && !firstTab_ && !firstTabGone_ && !hasOpener) {
        if (firstTabWanted_ && firstTabWanted_->owner) {
            firstTabGone_ = true;
            SetUpPage(*std::exchange(firstTabWanted_, std::nullopt), page);
        } else {
            firstTab_ = page;
        }
    } else if (creating_ > 0 && !hasOpener) {
        undecided_.push_back(page);
    } else {
        Refuse(page);
    }
}

void EngineTargets::SetUpPage(PageWanted wanted, const Attachment& page)
{
    handedOut_[page.targetId] = page.sessionId;
    settingUp_[page.sessionId] = std::move(wanted);
    Connection().Call("Page.enable", {}, page.sessionId);
    Connection().Call("Network.enable", {}, page.sessionId);
    Connection().Call("Inspector.enable", {}, page.sessionId);
    // Before any navigation: the engine honours it only then.
    Connection().Call("Emulation.setScrollbarsHidden", {{"hidden", true}}, page.sessionId);
    Connection().Call("Page.getFrameTree", {}, page.sessionId, [this, page](const DevToolsReply& reply) {
        const auto setting = settingUp_.find(page.sessionId);
        if (setting == settingUp_.end())
            return;  // detached meanwhile, and told
        const PageWanted asked = std::move(setting->second);
        settingUp_.erase(setting);
        // The engine names every page's context, the default one included;
        // only a context of our own goes with its page.
        PageTarget target{page.targetId,
                          page.sessionId,
                          {},
                          ownContexts_.contains(page.browserContextId) ? page.browserContextId : QString(),
                          asked.framesOurs};
        if (!asked.owner) {
            ClosePage(target);
            return;
        }
        if (!reply.ok) {
            handedOut_.erase(page.targetId);
            asked.made(nullptr, reply.error);
            return;
        }
        if (page.waiting)
            Connection().Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        target.frameId = reply.result.value("frameTree").toObject().value("frame").toObject().value("id").toString();
        asked.made(&target, QString());
    });
}

// A window a page tried to open. It waits for us before it runs and, sharing
// the opener's renderer, so does the opener: every request it would make is
// held back, then it may run on only to be closed, having loaded nothing.
void EngineTargets::Refuse(const Attachment& window)
{
    Connection().Call("Fetch.enable", {{"patterns", QJsonArray{QJsonObject{{"urlPattern", "*"}}}}}, window.sessionId);
    if (window.waiting)
        Connection().Call("Runtime.runIfWaitingForDebugger", {}, window.sessionId);
    Connection().Call("Target.closeTarget", {{"targetId", window.targetId}});
}

void EngineTargets::Listen(const QString& sessionId, EngineSessionListener& listener)
{
    listeners_[sessionId] = &listener;
}

void EngineTargets::StopListening(const QString& sessionId)
{
    listeners_.erase(sessionId);
}
