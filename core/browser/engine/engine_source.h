#pragma once

#include "browser/devtools/devtools_endpoint.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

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
    // replacement. A lost remote engine is given out until an attempt to
    // reach the browser again is answered: whoever takes it fails at once. flags are our own engine's launch flags: one running with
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
    // Called when an attempt to reach a lost remote engine again is answered.
    void OnReconnected(std::function<void()> reconnected) { reconnected_ = std::move(reconnected); }

private:
    enum class Kind { Own, Remote, Given };
    explicit EngineSource(Kind kind) : kind_(kind) {}
    std::shared_ptr<BrowserEngine> RemoteEngine();
    void TryToReconnect();

    static constexpr int kReconnectIntervalMs = 10000;

    Kind kind_;
    QStringList candidates_;
    std::optional<DevToolsEndpoint> remote_;
    std::shared_ptr<BrowserEngine> engine_;
    QStringList flags_;
    // A lost remote engine's successor while it is being reached, and when
    // the last attempt was made.
    std::shared_ptr<BrowserEngine> attempt_;
    bool attemptAnswered_ = false;
    QElapsedTimer lastAttempt_;
    std::function<void()> reconnected_;
};
