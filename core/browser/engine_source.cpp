/*
 * Keeps one engine for everyone who shares the source. The factories fix the kind and store only
 * what that kind needs; Engine then decides by kind whether to hand out the engine it has, make
 * another or throw. A loss is noticed when Engine or Live is next called.
 */
#include "browser/engine_source.h"

#include "browser/browser_engine.h"
#include "browser/chromium_process.h"
#include "base/capture_error.h"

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
        // A browser that restarted serves on; one that is gone is told by
        // its engine's loss.
        if (!Live())
            engine_ = BrowserEngine::ConnectRemote(*remote_);
        return engine_;
    case Kind::Own:
        if (!Live() || flags != flags_) {
            // Our hold on the old engine ends before the new one starts. If the start throws,
            // engine_ stays null and the next call tries again.
            engine_.reset();
            engine_ = BrowserEngine::StartInstalled(candidates_, flags);
            flags_ = flags;
        }
        return engine_;
    }
    return engine_;
}
