#include "browser/engine/engine_source.h"

#include "browser/engine/browser_engine.h"
#include "browser/engine/chromium_process.h"
#include "browser/devtools/devtools_connection.h"
#include "base/capture_error.h"

#include <utility>

std::shared_ptr<EngineSource> EngineSource::Own()
{
    std::shared_ptr<EngineSource> source(new EngineSource(Kind::Own));
    source->candidates_ = ChromiumProcess::DefaultCandidates();
    return source;
}

std::shared_ptr<EngineSource> EngineSource::Remote(const DevToolsEndpoint& endpoint)
{
    std::shared_ptr<EngineSource> source(new EngineSource(Kind::Remote));
    source->remote_ = endpoint;
    return source;
}

std::shared_ptr<EngineSource> EngineSource::Given(std::shared_ptr<BrowserEngine> engine)
{
    std::shared_ptr<EngineSource> source(new EngineSource(Kind::Given));
    source->engine_ = std::move(engine);
    return source;
}

std::shared_ptr<BrowserEngine> EngineSource::Live() const
{
    return engine_ && !engine_->IsLost() ? engine_ : nullptr;
}

std::shared_ptr<BrowserEngine> EngineSource::Engine(const QStringList& flags)
{
    switch (kind_) {
    case Kind::Given:
        if (!Live())
            throw CaptureError(QStringLiteral("The web engine ended unexpectedly"));
        return engine_;
    case Kind::Remote:
        return RemoteEngine();
    case Kind::Own:
        if (!Live() || flags != flags_) {
            engine_.reset();
            engine_ = BrowserEngine::StartInstalled(candidates_, flags);
            flags_ = flags;
        }
        return engine_;
    }
    return engine_;
}

// A remote engine is connected to again after a loss, so that a browser that
// restarted serves on: at most one attempt every kReconnectIntervalMs, with a
// short deadline, made aside. Until one is answered, the lost engine is given
// out and its takers fail at once with what became of it: pages on a browser
// that is gone or frozen end in the time their failures take.
std::shared_ptr<BrowserEngine> EngineSource::RemoteEngine()
{
    if (Live())
        return engine_;
    if (!engine_) {
        engine_ = BrowserEngine::ConnectRemote(*remote_);
        return engine_;
    }
    if (attempt_ && attemptAnswered_ && !attempt_->IsLost()) {
        engine_ = std::exchange(attempt_, nullptr);
        return engine_;
    }
    if (attempt_ && attempt_->IsLost())
        attempt_.reset();
    if (!attempt_ && (!lastAttempt_.isValid() || lastAttempt_.elapsed() >= kReconnectIntervalMs))
        TryToReconnect();
    return engine_;
}

void EngineSource::TryToReconnect()
{
    lastAttempt_.start();
    attemptAnswered_ = false;
    attempt_ = BrowserEngine::ReconnectRemote(*remote_);
    const std::weak_ptr<BrowserEngine> weak = attempt_;
    attempt_->Connection().Call(
        QStringLiteral("Browser.getVersion"), {}, {},
        [this, weak](const DevToolsReply& reply) {
            if (reply.ok && !weak.expired() && weak.lock() == attempt_) {
                attemptAnswered_ = true;
                if (reconnected_)
                    reconnected_();
            }
        },
        BrowserEngine::kReconnectDeadlineMs);
}
