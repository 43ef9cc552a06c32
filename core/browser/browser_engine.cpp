#include "browser/browser_engine.h"

#include "browser/chromium_process.h"
#include "browser/devtools_connection.h"
#include "browser/pipe_transport.h"

#include <QJsonArray>

BrowserEngine::BrowserEngine(const QString& program, QObject* parent)
    : QObject(parent), process_(std::make_unique<ChromiumProcess>(program))
{
    auto transport = std::make_unique<PipeTransport>(process_->TakeWriteFd(), process_->TakeReadFd());
    connection_ = std::make_unique<DevToolsConnection>(std::move(transport));
    connect(connection_.get(), &DevToolsConnection::EventReceived, this, &BrowserEngine::OnEvent);
    connect(connection_.get(), &DevToolsConnection::Disconnected, this,
            [this] { Lose(QStringLiteral("The web engine ended unexpectedly")); });

    // Every page the browser opens is attached before it runs: our own tabs,
    // and any window a page tries to open, which is closed while it waits.
    connection_->Call("Target.setAutoAttach",
                      {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, {},
                      [this](const DevToolsReply& reply) {
                          if (!reply.ok) {
                              Lose(reply.error);
                              return;
                          }
                          awaitingFirstTab_ = false;
                          if (!settingUp_ && !fresh_ && !current_)
                              PrepareFreshPage();
                      });
}

BrowserEngine::~BrowserEngine()
{
    // Pending calls belong to objects going away with us: dropped, not called.
    connection_.reset();
    process_.reset();
}

qint64 BrowserEngine::ProcessId() const
{
    return process_->Pid();
}

QString BrowserEngine::Program() const
{
    return process_->Program();
}

bool BrowserEngine::IsLost() const
{
    return lost_ || process_->HasExited();
}

bool BrowserEngine::HasEnded() const
{
    return !connection_->IsOpen() || process_->HasExited();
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
    emit Lost(reason);
}

void BrowserEngine::LosePage(const QString& reason)
{
    if (lost_)
        return;
    pageLost_ = true;
    Lose(reason);
}

void BrowserEngine::PrepareFreshPage()
{
    if (lost_ || awaitingFirstTab_ || creating_ || settingUp_ || fresh_)
        return;
    creating_ = true;
    connection_->Call("Target.createTarget", {{"url", "about:blank"}}, {}, [this](const DevToolsReply& reply) {
        creating_ = false;
        if (!reply.ok) {
            Lose(reply.error);
            return;
        }
        OnCreated(reply.result.value("targetId").toString());
    });
}

// The new page may have attached before the engine named it; every other
// page that attached meanwhile was opened by a page, and is refused.
void BrowserEngine::OnCreated(const QString& targetId)
{
    createdTarget_ = targetId;
    for (const Attachment& page : std::exchange(undecided_, {})) {
        if (page.targetId == targetId) {
            createdTarget_.clear();
            SetUpPage(page);
        } else {
            Refuse(page);
        }
    }
}

PageTarget BrowserEngine::TakeFreshPage()
{
    CloseCurrentPage();
    current_ = std::exchange(fresh_, std::nullopt);
    return *current_;
}

void BrowserEngine::CloseCurrentPage()
{
    if (const std::optional<PageTarget> page = std::exchange(current_, std::nullopt))
        connection_->Call("Target.closeTarget", {{"targetId", page->targetId}});
}

bool BrowserEngine::IsOwnSession(const QString& sessionId) const
{
    for (const std::optional<PageTarget>* page : {&settingUp_, &fresh_, &current_})
        if (*page && (*page)->sessionId == sessionId)
            return true;
    return false;
}

void BrowserEngine::OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    if (sessionId.isEmpty()) {
        if (method == QLatin1String("Target.attachedToTarget")) {
            OnAttached(params);
        } else if (method == QLatin1String("Target.detachedFromTarget")
                   && IsOwnSession(params.value("sessionId").toString())) {
            LosePage(QStringLiteral("The web engine closed the page"));
        }
        return;
    }
    if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // No dialog may wait for a click that never comes, on any page, the
        // ones being closed included (a page may ask before it unloads).
        connection_->Call("Page.handleJavaScriptDialog", {{"accept", true}}, sessionId);
        return;
    }
    if (!IsOwnSession(sessionId))
        return;
    if (method == QLatin1String("Inspector.targetCrashed")) {
        LosePage(QStringLiteral("The web engine's page process crashed"));
        return;
    }
    if (current_ && sessionId == current_->sessionId)
        emit PageEvent(method, params);
}

void BrowserEngine::OnAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value("targetInfo").toObject();
    const Attachment page{info.value("targetId").toString(), params.value("sessionId").toString(),
                          params.value("waitingForDebugger").toBool()};
    if (info.value("type").toString() != QLatin1String("page")) {
        // Workers and other helpers run on unobserved.
        if (page.waiting)
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
        return;
    }
    for (const std::optional<PageTarget>* known : {&settingUp_, &fresh_, &current_}) {
        if (*known && (*known)->targetId == page.targetId) {
            if ((*known)->sessionId != page.sessionId)
                connection_->Call("Target.detachFromTarget", {{"sessionId", page.sessionId}});
            return;
        }
    }
    const bool hasOpener = !info.value("openerId").toString().isEmpty();
    if (awaitingFirstTab_ && !settingUp_ && !fresh_ && !current_ && !hasOpener) {
        SetUpPage(page);
    } else if (!createdTarget_.isEmpty() && page.targetId == createdTarget_) {
        createdTarget_.clear();
        SetUpPage(page);
    } else if (creating_ && !hasOpener) {
        undecided_.push_back(page);
    } else {
        Refuse(page);
    }
}

void BrowserEngine::SetUpPage(const Attachment& page)
{
    settingUp_ = PageTarget{page.targetId, page.sessionId, {}};
    connection_->Call("Page.enable", {}, page.sessionId);
    connection_->Call("Network.enable", {}, page.sessionId);
    connection_->Call("Inspector.enable", {}, page.sessionId);
    // Before any navigation: the engine honours it only then.
    connection_->Call("Emulation.setScrollbarsHidden", {{"hidden", true}}, page.sessionId);
    connection_->Call("Page.getFrameTree", {}, page.sessionId, [this, page](const DevToolsReply& reply) {
        if (!settingUp_ || settingUp_->sessionId != page.sessionId)
            return;
        if (!reply.ok) {
            Lose(reply.error);
            return;
        }
        settingUp_->frameId = reply.result.value("frameTree").toObject().value("frame").toObject().value("id").toString();
        if (page.waiting)
            connection_->Call("Runtime.runIfWaitingForDebugger", {}, page.sessionId);
        fresh_ = std::exchange(settingUp_, std::nullopt);
        emit FreshPageReady();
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
