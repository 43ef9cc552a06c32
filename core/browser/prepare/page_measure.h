#pragma once

#include "browser/page/browser_document.h"
#include "browser/page/page_session.h"

#include <QString>

#include <functional>
#include <optional>

// Measures the top-level document of session's page once its loading
// has stopped: lazily loaded images are made eager and sections deferred
// with content-visibility: auto are rendered (a capture beyond the viewport
// would leave either out), web fonts and images get a bounded time to
// arrive, the page is scrolled to its top, and what the renderer reads is
// measured in the same call. A document without a body (a stand-alone SVG)
// measures as its root element's box, for body and root alike. done runs once with the document (a failed one
// when the page could not be measured), or with nothing when the engine went
// away meanwhile, whose end is reported on its own. With element selectors,
// the border box of the first element matching them is measured too, in
// page coordinates; none, or one with an empty box, fails the document.
// scriptsRun tells whether the page's scripts run: without them the engine
// tells no image's end and runs no timer, and the wait is bounded from here.
void MeasureDocument(const PageSession& session, const QString& element, bool scriptsRun,
                     std::function<void(std::optional<TBrowserDocument>)> done);
