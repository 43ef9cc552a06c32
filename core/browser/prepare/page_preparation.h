#pragma once

#include "base/page_request.h"
#include "base/result.h"
#include "browser/engine/engine_targets.h"
#include "browser/page/browser_document.h"
#include "browser/page/page_session.h"
#include "browser/prepare/page_steering.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// Whether the engine read a selector list, from its answer to
// SelectorCheckExpression (steering_scripts.h).
bool SelectorsRead(const DevToolsReply& reply);
// What a selector list the engine cannot read is refused with.
QString InvalidSelectorText(const QString& selectors);

// The one place where a page is prepared for its capture, in two ordered
// step tables (page_preparation.cpp): before it loads, on a fresh page, and
// after it has loaded, before the capture. Each step reads its fields of the
// request and sends what the engine needs on the page's session; a step with
// nothing asked of it sends nothing.

// The page that a step prepares.
struct PreparedPage {
    PageSession session;
    const PageRequest& request;
    const PageSteering& steering;
    // The address the page is about to load.
    QString url;
    // The viewport in CSS pixels, as the control's size gives it.
    QSize viewport;
    // The engine's own user agent: languages without a user agent of the
    // request's go with it.
    QString engineUserAgent;
};

// How the preparation before load ended: the page may load, or it must not,
// because the request cannot be used (TFailureKind::Request: a selector the
// engine cannot read) or the engine did not take a setting
// (TFailureKind::EngineLost).
using BeforeLoadEnd = Result<void>;

// Before load: every step, in order, on a fresh page before it loads the
// request's address. done runs once the engine has taken every setting the
// page's first request depends on: at once, before this returns, when no
// step has to wait for the engine; never when the engine went away
// meanwhile, whose end is reported on its own.
void PrepareBeforeLoad(const PreparedPage& page, std::function<void(const BeforeLoadEnd&)> done);

// The browser context of its own that the page needs, if any: the tab's
// fresh page is made in one before it loads (EngineTab::WantOwnContext).
std::optional<ContextOptions> OwnContextOptions(const PageRequest& request);

// Whether PrepareBeforeLoad needs the engine's own user agent.
bool NeedsEngineUserAgent(const PageRequest& request);

// The viewport step alone, again whenever the control's size changes.
void ApplyViewport(const PageSession& session, QSize viewport, const PageRequest& request);

// After load, before the capture: every step, in order, the last one the
// measurement that gives the capture area. done runs once with the document
// (a failed one when a step failed or the page could not be measured), or
// with nothing when the engine went away meanwhile, whose end is reported
// on its own.
void PrepareAfterLoad(const PageSession& session, const PageRequest& request, const PageSteering& steering,
                      std::function<void(std::optional<TBrowserDocument>)> done);
