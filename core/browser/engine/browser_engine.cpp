#include "browser/engine/browser_engine.h"

#include "browser/engine/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "browser/devtools/pipe_transport.h"
#include "browser/devtools/websocket_transport.h"

#include "base/capture_error.h"

#include <QJsonArray>

#include <algorithm>

BrowserEngine::BrowserEngine(const QString& program, const QStringList& extraFlags, QObject* parent)
    : QObject(parent),
      process_(std::make_unique<ChromiumProcess>(program, extraFlags))
{
    auto transport = std::make_unique<PipeTransport>(process_->TakeWriteFd(), process_->TakeReadFd());
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    connect(connection_.get(), &DevToolsConnection::Disconnected, this, [this] { Lose(EndText()); });
    Attach();
}

BrowserEngine::BrowserEngine(const DevToolsEndpoint& remote, QObject* parent, bool reconnection)
    : QObject(parent),
      remoteName_(remote.Display())
{
    auto transport = std::make_unique<WebSocketTransport>(remote, nullptr,
                                                          reconnection ? kReconnectDeadlineMs
                                                                       : WebSocketTransport::kOpenDeadlineMs,
                                                          reconnection);
    remote_ = transport.get();
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    connection_->ProbeWhenUnanswered(kProbeDeadlineMs);
    connect(connection_.get(), &DevToolsConnection::Disconnected, this, [this] { Lose(EndText()); });
    // Its tabs are someone else's: none is ever taken over.
    firstTabGone_ = true;
    Attach();
}

std::shared_ptr<BrowserEngine> BrowserEngine::ConnectRemote(const DevToolsEndpoint& endpoint)
{
    return std::make_shared<BrowserEngine>(endpoint);
}

std::shared_ptr<BrowserEngine> BrowserEngine::ReconnectRemote(const DevToolsEndpoint& endpoint)
{
    return std::make_shared<BrowserEngine>(endpoint, nullptr, true);
}

bool BrowserEngine::StoppedAnswering() const
{
    return remote_ && remote_->StoppedAnswering();
}

void BrowserEngine::Attach()
{
    connect(connection_.get(), &DevToolsConnection::EventReceived, this, &BrowserEngine::OnEvent);

    // Every page the browser opens is attached before it runs: our own tabs,
    // and any window a page tries to open, which is closed while it waits
    // (a remote engine's pages of other contexts are let go at once).
    connection_->Call("Target.setAutoAttach",
                      {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, {},
                      [this](const DevToolsReply& reply) {
                          if (!reply.ok) {
                              Lose(reply.error);
                              return;
                          }
                          answered_ = true;
                          awaitingFirstTab_ = false;
                          if (firstTab_)
                              return;
                          // No tab of the engine's own came: the one waiting
                          // for it gets a new page instead.
                          firstTabGone_ = true;
                          if (std::optional<PageWanted> wanted = std::exchange(firstTabWanted_, std::nullopt);
                              wanted && wanted->owner)
                              CreatePage(QString(), wanted->owner, std::move(wanted->made));
                      });
}

std::shared_ptr<BrowserEngine> BrowserEngine::StartInstalled(const QStringList& candidates,
                                                             const QStringList& extraFlags)
{
    const QString program = ChromiumProcess::Locate(candidates);
    if (program.isEmpty()) {
        throw CaptureError(QStringLiteral("No web engine is installed. Install the Debian package %1 "
                                          "(apt-get install %1)")
                               .arg(ChromiumProcess::kPreferredPackage));
    }
    return std::make_shared<BrowserEngine>(program, extraFlags);
}

BrowserEngine::~BrowserEngine()
{
    // Pending calls belong to objects going away with us: dropped, not called.
    connection_.reset();
    process_.reset();
}

qint64 BrowserEngine::ProcessId() const
{
    return process_ ? process_->Pid() : -1;
}

QString BrowserEngine::Program() const
{
    return process_ ? process_->Program() : remoteName_;
}

bool BrowserEngine::IsLost() const
{
    return lost_ || (process_ && process_->HasExited());
}

bool BrowserEngine::HasEnded() const
{
    return !connection_->IsOpen() || (process_ && process_->HasExited());
}

QString BrowserEngine::EndText() const
{
    if (!remote_) {
        // An engine that dies before it answers says why on its standard
        // error; later, what it wrote there tells no more than that it ended.
        const QString said = process_ && !answered_ ? process_->LastErrorLine() : QString();
        return said.isEmpty() ? QStringLiteral("The web engine ended unexpectedly")
                              : QStringLiteral("The web engine ended unexpectedly (\"%1\")").arg(said);
    }
    const QString failure = remote_->Failure();
    return failure.isEmpty() ? QStringLiteral("The remote web engine at %1 closed the connection").arg(remoteName_)
                             : failure;
}

void BrowserEngine::Close()
{
    connection_->Close();
}

void BrowserEngine::Lose(const QString& reason)
{
    if (lost_)
        return;
    lost_ = true;
    // A remote engine's own failure (unreachable, gone, silent) says more
    // than the call it cut short.
    const QString why = remote_ && !remote_->Failure().isEmpty() ? remote_->Failure() : reason;
    emit Lost(why);
}

void BrowserEngine::Listen(const QString& sessionId, EngineSessionListener& listener)
{
    listeners_[sessionId] = &listener;
}

void BrowserEngine::StopListening(const QString& sessionId)
{
    listeners_.erase(sessionId);
}

bool BrowserEngine::IsHandedOut(const QString& targetId) const
{
    return handedOut_.contains(targetId);
}

void BrowserEngine::CreateContext(QObject* owner,
                                  std::function<void(const QString& contextId, const QString& error)> done)
{
    // The context goes with the connection too, should its owner go before
    // it is disposed of.
    connection_->Call("Target.createBrowserContext", {{"disposeOnDetach", true}}, {},
                      [this, weak = QPointer<QObject>(owner), done = std::move(done)](const DevToolsReply& reply) {
                          const QString contextId = reply.result.value("browserContextId").toString();
                          if (!weak) {
                              if (reply.ok)
                                  connection_->Call("Target.disposeBrowserContext", {{"browserContextId", contextId}});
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

void BrowserEngine::DisposeContext(const QString& browserContextId)
{
    ownContexts_.erase(browserContextId);
    connection_->Call("Target.disposeBrowserContext", {{"browserContextId", browserContextId}});
}

void BrowserEngine::ClosePage(const PageTarget& page)
{
    StopListening(page.sessionId);
    handedOut_.erase(page.targetId);
    // Disposing of the context closes its pages and forgets what they kept.
    if (!page.browserContextId.isEmpty() && ownContexts_.contains(page.browserContextId))
        DisposeContext(page.browserContextId);
    else
        connection_->Call("Target.closeTarget", {{"targetId", page.targetId}});
}

bool BrowserEngine::TakeFirstTab(QObject* owner, PageMade made)
{
    if (firstTabGone_)
        return false;
    if (firstTab_) {
        firstTabGone_ = true;
        SetUpPage(PageWanted{owner, std::move(made)}, *std::exchange(firstTab_, std::nullopt));
        return true;
    }
    if (firstTabWanted_ && firstTabWanted_->owner && firstTabWanted_->owner != owner)
        return false;
    firstTabWanted_ = PageWanted{owner, std::move(made)};
    return true;
}

void BrowserEngine::CreatePage(const QString& browserContextId, QObject* owner, PageMade made)
{
    if (lost_)
        return;
    ++creating_;
    QJsonObject params{{"url", "about:blank"}};
    if (!browserContextId.isEmpty())
        params.insert("browserContextId", browserContextId);
    connection_->Call("Target.createTarget", params, {},
                      [this, wanted = PageWanted{owner, std::move(made)},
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
                                  connection_->Call("Target.closeTarget", {{"targetId", targetId}});
                          }
                          OnCreated(wanted, targetId);
                      });
}

// The new page may have attached before the engine named it; every other
// page that attached meanwhile was opened by a page, and is refused once no
// page of ours is on its way any more.
void BrowserEngine::OnCreated(PageWanted wanted, const QString& targetId)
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

void BrowserEngine::OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    if (sessionId.isEmpty()) {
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
        }
        return;
    }
    if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // No dialog may wait for a click that never comes, on any page, the
        // ones being closed included (a page may ask before it unloads).
        connection_->Call("Page.handleJavaScriptDialog", {{"accept", true}}, sessionId);
        return;
    }
    if (const auto listener = listeners_.find(sessionId); listener != listeners_.end())
        listener->second->SessionEvent(sessionId, method, params);
}

void BrowserEngine::OnAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value("targetInfo").toObject();
    const Attachment page{info.value("targetId").toString(), params.value("sessionId").toString(),
                          params.value("waitingForDebugger").toBool(), info.value("browserContextId").toString()};
    if (info.value("type").toString() != QLatin1String("page")
        || (remote_ && !ownContexts_.contains(page.browserContextId))) {
        // Workers and other helpers run on unobserved; so do a remote
        // engine's pages that are not in a context of ours.
        if (page.waiting)
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    if (IsHandedOut(page.targetId)) {
        if (handedOut_.at(page.targetId) != page.sessionId)
            connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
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

void BrowserEngine::SetUpPage(PageWanted wanted, const Attachment& page)
{
    handedOut_[page.targetId] = page.sessionId;
    settingUp_[page.sessionId] = std::move(wanted);
    connection_->Call("Page.enable", {}, page.sessionId);
    connection_->Call("Network.enable", {}, page.sessionId);
    connection_->Call("Inspector.enable", {}, page.sessionId);
    // Before any navigation: the engine honours it only then.
    connection_->Call("Emulation.setScrollbarsHidden", {{"hidden", true}}, page.sessionId);
    connection_->Call("Page.getFrameTree", {}, page.sessionId, [this, page](const DevToolsReply& reply) {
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
                          ownContexts_.contains(page.browserContextId) ? page.browserContextId : QString()};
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
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        target.frameId = reply.result.value("frameTree").toObject().value("frame").toObject().value("id").toString();
        asked.made(&target, QString());
    });
}

// A window a page tried to open. It waits for us before it runs and, sharing
// the opener's renderer, so does the opener: every request it would make is
// held back, then it may run on only to be closed, having loaded nothing.
void BrowserEngine::Refuse(const Attachment& window)
{
    connection_->Call("Fetch.enable", {{"patterns", QJsonArray{QJsonObject{{"urlPattern", "*"}}}}}, window.sessionId);
    if (window.waiting)
        connection_->Call("Runtime.runIfWaitingForDebugger", {}, window.sessionId);
    connection_->Call("Target.closeTarget", {{"targetId", window.targetId}});
}
