/*
 * Ties one engine's three parts together: a link that holds the process or remote connection, the
 * targets and the dialogs. Both constructors build the link first, because the other two take
 * references from it, then connect the event signal and attach the targets. After that, public
 * calls are passed straight to the link or the targets, while events come back through OnEvent,
 * which picks the part that handles them. A loss reported by the link leaves as the Lost signal.
 */
#include "browser/engine/browser_engine.h"

#include "browser/devtools/devtools_connection.h"
#include "browser/engine/chromium_process.h"

#include "base/capture_error.h"

BrowserEngine::BrowserEngine(const QString& program, const QStringList& extraFlags, QObject* parent)
    : QObject(parent),
      link_(std::make_unique<EngineLink>(program, extraFlags, *this, [this](const QString& why) { emit Lost(why); })),
      targets_(std::make_unique<EngineTargets>(*link_)),
      dialogs_(std::make_unique<EngineDialogs>(link_->Connection()))
{
    // Connected before Attach, so that no event arriving once the targets start is missed.
    connect(&link_->Connection(), &DevToolsConnection::EventReceived, this, &BrowserEngine::OnEvent);
    targets_->Attach();
}

// Differs from the local constructor only in how the link is made; the reconnection flag goes to
// the link and is not kept here.
BrowserEngine::BrowserEngine(const DevToolsEndpoint& remote, QObject* parent, bool reconnection)
    : QObject(parent),
      link_(std::make_unique<EngineLink>(remote, reconnection, *this, [this](const QString& why) { emit Lost(why); })),
      targets_(std::make_unique<EngineTargets>(*link_)),
      dialogs_(std::make_unique<EngineDialogs>(link_->Connection()))
{
    connect(&link_->Connection(), &DevToolsConnection::EventReceived, this, &BrowserEngine::OnEvent);
    targets_->Attach();
}

std::shared_ptr<BrowserEngine> BrowserEngine::ConnectRemote(const DevToolsEndpoint& endpoint)
{
    return std::make_shared<BrowserEngine>(endpoint);
}

std::shared_ptr<BrowserEngine> BrowserEngine::ReconnectRemote(const DevToolsEndpoint& endpoint)
{
    // The null parent is there to reach the third argument, and it must stay null: a QObject
    // parent would delete the engine as well as the shared pointer.
    return std::make_shared<BrowserEngine>(endpoint, nullptr, true);
}

std::shared_ptr<BrowserEngine> BrowserEngine::StartInstalled(const QStringList& candidates,
                                                             const QStringList& extraFlags)
{
    // Candidates are tried in list order, and an empty text means that none of them is an
    // executable file.
    const QString program = ChromiumProcess::Locate(candidates);
    if (program.isEmpty()) {
        // One arg call fills both places marked %1, so the package name appears in the sentence
        // and in the command.
        throw CaptureError(QStringLiteral("No web engine is installed. Install the Debian package %1 "
                                          "(apt-get install %1)")
                               .arg(ChromiumProcess::kPreferredPackage));
    }
    return std::make_shared<BrowserEngine>(program, extraFlags);
}

BrowserEngine::~BrowserEngine()
{
    // The connection goes first: its pending calls, which reach into the
    // targets, are dropped, not called.
    link_.reset();
}

qint64 BrowserEngine::ProcessId() const
{
    // Both constructors set link_ and only the destructor resets it, so this and the other
    // forwarding methods need no null check.
    return link_->ProcessId();
}

QString BrowserEngine::Program() const
{
    return link_->Program();
}

bool BrowserEngine::IsLost() const
{
    return link_->IsLost();
}

bool BrowserEngine::HasEnded() const
{
    return link_->HasEnded();
}

QByteArray BrowserEngine::TakeNewErrorOutput()
{
    return link_->TakeNewErrorOutput();
}

QString BrowserEngine::EndText() const
{
    return link_->EndText();
}

bool BrowserEngine::StoppedAnswering() const
{
    return link_->StoppedAnswering();
}

void BrowserEngine::Close()
{
    // The link object itself stays, so EndText, IsLost and the other queries can still be called
    // afterwards.
    link_->Close();
}

void BrowserEngine::CreateContext(QObject* owner, const ContextOptions& options,
                                  std::function<void(const QString& contextId, const QString& error)> done)
{
    targets_->CreateContext(owner, options, std::move(done));
}

void BrowserEngine::DisposeContext(const QString& browserContextId)
{
    targets_->DisposeContext(browserContextId);
}

void BrowserEngine::CreatePage(const QString& browserContextId, QObject* owner, PageMade made, bool framesOurs)
{
    targets_->CreatePage(browserContextId, owner, std::move(made), framesOurs);
}

bool BrowserEngine::TakeFirstTab(QObject* owner, PageMade made, bool framesOurs)
{
    return targets_->TakeFirstTab(owner, std::move(made), framesOurs);
}

void BrowserEngine::ClosePage(const PageTarget& page)
{
    targets_->ClosePage(page);
}

void BrowserEngine::Listen(const QString& sessionId, EngineSessionListener& listener)
{
    // Passed by reference, so the listener has to stay alive until StopListening is called for the
    // same session.
    targets_->Listen(sessionId, listener);
}

void BrowserEngine::StopListening(const QString& sessionId)
{
    targets_->StopListening(sessionId);
}

// Browser events go to the targets; a page's dialog is answered before its
// listener hears of anything else.
void BrowserEngine::OnEvent(const QString& sessionId, const QString& method, const QJsonObject& params)
{
    // An event without a session id arrives here with an empty text, which marks it as the
    // browser's own; it has no page, so the dialogs are not asked.
    if (sessionId.isEmpty()) {
        targets_->OnBrowserEvent(method, params);
        return;
    }
    // Decided from the session and method name alone. True ends the event here, and the targets do
    // not see it.
    if (dialogs_->Answer(sessionId, method))
        return;
    targets_->OnSessionEvent(sessionId, method, params);
}
