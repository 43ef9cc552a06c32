#include "browser/page_preparation.h"

#include "base/screen_metrics.h"
#include "browser/devtools_connection.h"
#include "browser/page_measure.h"
#include "browser/page_settings.h"

#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- before load

void SetViewport(const PreparedPage& page)
{
    ApplyViewport(page.connection, page.sessionId, page.viewport, page.request.DeviceScale);
}

// The user agent, and the languages that go with it in the same call.
void SetUserAgentAndLanguages(const PreparedPage& page)
{
    const QString ownAgent = UsableUserAgent(page.request.UserAgent);
    const QString languages = UsableLanguages(page.request.Languages);
    const QString userAgent = ownAgent.isEmpty() ? page.engineUserAgent : ownAgent;
    if (userAgent.isEmpty() || (ownAgent.isEmpty() && languages.isEmpty()))
        return;
    QJsonObject params{{"userAgent", userAgent}};
    if (!languages.isEmpty())
        params.insert("acceptLanguage", AcceptLanguageList(languages));
    page.connection.Call("Emulation.setUserAgentOverride", params, page.sessionId);
}

void SetJavaScript(const PreparedPage& page)
{
    if (!page.request.JavaScript)
        page.connection.Call("Emulation.setScriptExecutionDisabled", {{"value", true}}, page.sessionId);
}

using BeforeLoadStep = void (*)(const PreparedPage&);

// In this order. What the page sees from its first request on goes here,
// after JavaScript: emulated media, extra headers, cookies, then scripts to
// run in every new document.
constexpr BeforeLoadStep kBeforeLoad[] = {
    SetViewport,
    SetUserAgentAndLanguages,
    SetJavaScript,
};

// ---------------------------------------------------------------- after load

// A step after load: done runs once, with an empty text to go on or with why
// the page cannot be captured.
struct AfterLoadRun;
using AfterLoadStep = void (*)(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done);

struct AfterLoadRun {
    QPointer<DevToolsConnection> connection;
    QString sessionId;
    PageRequest request;
    std::function<void(std::optional<TBrowserDocument>)> done;
};

// In this order, each after the one before has ended: styles, then scripts,
// then waits. None is asked for by any request yet. The measurement that
// gives the capture area follows them all.
const std::vector<AfterLoadStep> kAfterLoad{};

void RunAfterLoad(const std::shared_ptr<AfterLoadRun>& run, size_t index)
{
    if (!run->connection || !run->connection->IsOpen()) {
        run->done(std::nullopt);
        return;
    }
    if (index == kAfterLoad.size()) {
        MeasureDocument(*run->connection, run->sessionId, run->done);
        return;
    }
    kAfterLoad[index](run, [run, index](const QString& failure) {
        if (!failure.isEmpty())
            run->done(TBrowserDocument::Failed(failure));
        else
            RunAfterLoad(run, index + 1);
    });
}

}  // namespace

bool NeedsEngineUserAgent(const PageRequest& request)
{
    return UsableUserAgent(request.UserAgent).isEmpty() && !UsableLanguages(request.Languages).isEmpty();
}

void ApplyViewport(DevToolsConnection& connection, const QString& sessionId, QSize viewport, double deviceScale)
{
    const QSize screen = PrimaryScreenSize();
    connection.Call("Emulation.setDeviceMetricsOverride",
                    {{"width", viewport.width()},
                     {"height", viewport.height()},
                     {"deviceScaleFactor", deviceScale},
                     {"mobile", false},
                     {"screenWidth", screen.width()},
                     {"screenHeight", screen.height()}},
                    sessionId);
}

void PrepareBeforeLoad(const PreparedPage& page)
{
    for (const BeforeLoadStep step : kBeforeLoad)
        step(page);
}

void PrepareAfterLoad(DevToolsConnection& connection, const QString& sessionId, const PageRequest& request,
                      std::function<void(std::optional<TBrowserDocument>)> done)
{
    RunAfterLoad(std::make_shared<AfterLoadRun>(AfterLoadRun{&connection, sessionId, request, std::move(done)}), 0);
}
