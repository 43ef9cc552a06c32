#include "browser/browser_engine.h"

#include "browser/chromium_process.h"
#include "browser/devtools_connection.h"
#include "browser/engine_tab.h"
#include "browser/pipe_transport.h"
#include "browser/websocket_transport.h"

#include "base/capture_error.h"

#include <QJsonArray>

#include <algorithm>

BrowserEngine::BrowserEngine(const QString& program, const QStringList& extraFlags, QObject* parent)
    : QObject(parent), process_(std::make_unique<ChromiumProcess>(program, extraFlags))
{
    auto transport = std::make_unique<PipeTransport>(process_->TakeWriteFd(), process_->TakeReadFd());
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    connect(connection_.get(), &DevToolsConnection::Disconnected, this,
            [this] { Lose(QStringLiteral("The web engine ended unexpectedly")); });
    Attach();
}

BrowserEngine::BrowserEngine(const DevToolsEndpoint& remote, QObject* parent, bool reconnection)
    : QObject(parent), remoteName_(remote.Display())
{
    auto transport = std::make_unique<WebSocketTransport>(
        remote, nullptr, reconnection ? kReconnectDeadlineMs : WebSocketTransport::kOpenDeadlineMs, reconnection);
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
                          awaitingFirstTab_ = false;
                          if (firstTab_)
                              return;
                          // No tab of the engine's own came: the one waiting
                          // for it gets a new page instead.
                          firstTabGone_ = true;
                          if (const QPointer<EngineTab> wanted = std::exchange(firstTabWanted_, nullptr))
                              CreatePage(*wanted, QString());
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
    if (!remote_)
        return QStringLiteral("The web engine ended unexpectedly");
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
    // A tab may end its control, and with it other tabs, while it hears.
    std::vector<QPointer<EngineTab>> tabs(tabs_.begin(), tabs_.end());
    for (const QPointer<EngineTab>& tab : tabs)
        if (tab)
            tab->Lose(why);
}

void BrowserEngine::AddTab(EngineTab& tab)
{
    tabs_.push_back(&tab);
}

void BrowserEngine::RemoveTab(EngineTab& tab)
{
    std::erase(tabs_, &tab);
}

EngineTab* BrowserEngine::TabOfSession(const QString& sessionId) const
{
    for (EngineTab* tab : tabs_)
        if (tab->OwnsSession(sessionId))
            return tab;
    return nullptr;
}

bool BrowserEngine::IsOwnContext(const QString& browserContextId) const
{
    return std::any_of(tabs_.begin(), tabs_.end(), [&](EngineTab* tab) { return tab->OwnsContext(browserContextId); });
}

EngineTab* BrowserEngine::TabOfTarget(const QString& targetId) const
{
    for (EngineTab* tab : tabs_)
        if (tab->OwnsTarget(targetId))
            return tab;
    return nullptr;
}

bool BrowserEngine::TakeFirstTab(EngineTab& tab)
{
    if (firstTabGone_)
        return false;
    if (firstTab_) {
        firstTabGone_ = true;
        SetUpPage(tab, *std::exchange(firstTab_, std::nullopt));
        return true;
    }
    if (firstTabWanted_ && firstTabWanted_ != &tab)
        return false;
    firstTabWanted_ = &tab;
    return true;
}

void BrowserEngine::CreatePage(EngineTab& tab, const QString& browserContextId)
{
    if (lost_)
        return;
    ++creating_;
    QJsonObject params{{"url", "about:blank"}};
    if (!browserContextId.isEmpty())
        params.insert("browserContextId", browserContextId);
    connection_->Call("Target.createTarget", params, {},
                      [this, weak = QPointer<EngineTab>(&tab), browserContextId](const DevToolsReply& reply) {
                          --creating_;
                          if (!reply.ok) {
                              if (weak)
                                  weak->Lose(reply.error);
                              return;
                          }
                          const QString targetId = reply.result.value("targetId").toString();
                          if (!weak) {
                              // Its tab went meanwhile; its context has gone with it.
                              if (browserContextId.isEmpty())
                                  connection_->Call("Target.closeTarget", {{"targetId", targetId}});
                          }
                          OnCreated(weak, targetId);
                      });
}

// The new page may have attached before the engine named it; every other
// page that attached meanwhile was opened by a page, and is refused once no
// page of ours is on its way any more.
void BrowserEngine::OnCreated(const QPointer<EngineTab>& tab, const QString& targetId)
{
    const auto match = std::find_if(undecided_.begin(), undecided_.end(),
                                    [&](const Attachment& page) { return page.targetId == targetId; });
    if (match != undecided_.end()) {
        const Attachment page = *match;
        undecided_.erase(match);
        if (tab)
            SetUpPage(*tab, page);
    } else if (tab) {
        created_[targetId] = tab;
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
            if (EngineTab* tab = TabOfSession(params.value("sessionId").toString()))
                tab->Lose(QStringLiteral("The web engine closed the page"));
        }
        return;
    }
    if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // No dialog may wait for a click that never comes, on any page, the
        // ones being closed included (a page may ask before it unloads).
        connection_->Call("Page.handleJavaScriptDialog", {{"accept", true}}, sessionId);
        return;
    }
    if (EngineTab* tab = TabOfSession(sessionId))
        tab->OnSessionEvent(sessionId, method, params);
}

void BrowserEngine::OnAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value("targetInfo").toObject();
    const Attachment page{info.value("targetId").toString(), params.value("sessionId").toString(),
                          params.value("waitingForDebugger").toBool(), info.value("browserContextId").toString()};
    if (info.value("type").toString() != QLatin1String("page") || (remote_ && !IsOwnContext(page.browserContextId))) {
        // Workers and other helpers run on unobserved; so do a remote
        // engine's pages that are not in a context of ours.
        if (page.waiting)
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    if (EngineTab* tab = TabOfTarget(page.targetId)) {
        if (!tab->OwnsSession(page.sessionId))
            connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    const bool hasOpener = !info.value("openerId").toString().isEmpty();
    if (const auto created = created_.find(page.targetId); created != created_.end()) {
        const QPointer<EngineTab> tab = created->second;
        created_.erase(created);
        if (tab)
            SetUpPage(*tab, page);
        else
            Refuse(page);
    } else if (awaitingFirstTab_ && !firstTab_ && !firstTabGone_ && !hasOpener) {
        if (const QPointer<EngineTab> wanted = std::exchange(firstTabWanted_, nullptr)) {
            firstTabGone_ = true;
            SetUpPage(*wanted, page);
        } else {
            firstTab_ = page;
        }
    } else if (creating_ > 0 && !hasOpener) {
        undecided_.push_back(page);
    } else {
        Refuse(page);
    }
}

void BrowserEngine::SetUpPage(EngineTab& tab, const Attachment& page)
{
    tab.SettingUp(PageTarget{page.targetId, page.sessionId, {}, page.browserContextId});
    connection_->Call("Page.enable", {}, page.sessionId);
    connection_->Call("Network.enable", {}, page.sessionId);
    connection_->Call("Inspector.enable", {}, page.sessionId);
    // Before any navigation: the engine honours it only then.
    connection_->Call("Emulation.setScrollbarsHidden", {{"hidden", true}}, page.sessionId);
    connection_->Call("Page.getFrameTree", {}, page.sessionId,
                      [this, weak = QPointer<EngineTab>(&tab), page](const DevToolsReply& reply) {
                          if (!weak || !weak->IsSettingUp(page.sessionId))
                              return;
                          if (!reply.ok) {
                              weak->Lose(reply.error);
                              return;
                          }
                          if (page.waiting)
                              connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
                          weak->SetUpDone(reply.result.value("frameTree")
                                              .toObject()
                                              .value("frame")
                                              .toObject()
                                              .value("id")
                                              .toString());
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
