#pragma once

#include "browser/devtools_endpoint.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BrowserEngine;

// Where a control gets its engine: one of our own, started from the first
// installed program of a list; a browser that runs elsewhere, reached at its
// DevTools endpoint; or one engine given. The engine in use is kept while it
// lives and replaced once it is lost: our own is started again, a remote one
// connected to again; a given engine is never replaced. Several controls may
// share one source, and with it its engine.
class EngineSource {
public:
    // Engines of our own, from the first installed program of the usual
    // places (ChromiumProcess::DefaultCandidates).
    static std::shared_ptr<EngineSource> Own();
    static std::shared_ptr<EngineSource> Remote(const DevToolsEndpoint& endpoint);
    static std::shared_ptr<EngineSource> Given(std::shared_ptr<BrowserEngine> engine);

    // The engine to use: the one in use while it lives, else its
    // replacement. flags are our own engine's launch flags: one running with
    // other flags gives way to a new one. Raises CaptureError when no engine
    // can be had (none installed, none that starts, a given one lost).
    std::shared_ptr<BrowserEngine> Engine(const QStringList& flags = {});
    // The engine in use while it lives, else null.
    std::shared_ptr<BrowserEngine> Live() const;

    bool IsRemote() const { return remote_.has_value(); }
    // The remote engine's scheme, host and port.
    QString RemoteName() const { return remote_ ? remote_->Display() : QString(); }
    // Where our own engine is looked for, in order (tests point it elsewhere).
    void SetCandidates(const QStringList& candidates) { candidates_ = candidates; }

private:
    enum class Kind { Own, Remote, Given };
    explicit EngineSource(Kind kind) : kind_(kind) {}

    Kind kind_;
    QStringList candidates_;
    std::optional<DevToolsEndpoint> remote_;
    std::shared_ptr<BrowserEngine> engine_;
    QStringList flags_;
};
