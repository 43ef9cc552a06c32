#include "browser/prepare/page_preparation.h"

#include "base/screen_metrics.h"
#include "base/shown_text.h"
#include "browser/prepare/device_table.h"
#include "browser/engine/engine_settings.h"
#include "browser/prepare/motion_scripts.h"
#include "browser/prepare/open_requests.h"
#include "browser/prepare/page_measure.h"
#include "browser/prepare/page_settings.h"
#include "browser/prepare/steering_scripts.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <memory>
#include <vector>

bool SelectorsRead(const DevToolsReply& reply)
{
    const QJsonObject value = reply.result.value("result").toObject();
    return reply.ok && value.value("type").toString() == QLatin1String("string")
           && value.value("value").toString().isEmpty();
}

QString InvalidSelectorText(const QString& selectors)
{
    return QStringLiteral("\"%1\" is not a valid CSS selector!").arg(QuoteCut(selectors));
}

namespace {

// How long the engine may take over a setting before load.
constexpr int kSettingDeadlineMs = 10000;

// ---------------------------------------------------------------- before load

// The steps of one page before load. A step that the page's first request
// depends on waits for the engine's answer (Await); done runs once every
// answer is in, or with the first failure.
class BeforeLoadRun : public std::enable_shared_from_this<BeforeLoadRun> {
public:
    // The failure that an answer amounts to, or nothing to go on.
    using Check = std::function<BeforeLoadEnd(const DevToolsReply&)>;

    BeforeLoadRun(const PreparedPage& prepared, std::function<void(const BeforeLoadEnd&)> done)
        : page(prepared),
          done_(std::move(done))
    {
    }

    // A copy: the run outlives the caller's PreparedPage.
    const PreparedPage page;

    void Await(const QString& method, const QJsonObject& params, Check check)
    {
        ++pending_;
        page.session.Send(
            method, params,
            [self = shared_from_this(), check = std::move(check)](const DevToolsReply& reply) {
                self->Answered(check(reply));
            },
            kSettingDeadlineMs);
    }

    // Every step has been sent.
    void Sent()
    {
        sent_ = true;
        Finish();
    }

private:
    void Answered(const BeforeLoadEnd& end)
    {
        --pending_;
        if (!end && end_)
            end_ = end;
        Finish();
    }

    void Finish()
    {
        if (!sent_ || !done_ || (pending_ > 0 && end_))
            return;
        // The engine's end is reported on its own.
        if (page.session.IsGone())
            return;
        const auto done = std::move(done_);
        done_ = nullptr;
        done(end_);
    }

    std::function<void(const BeforeLoadEnd&)> done_;
    int pending_ = 0;
    bool sent_ = false;
    BeforeLoadEnd end_;
};

// A setting the engine did not take keeps the page from loading.
BeforeLoadRun::Check Refusal(const QString& what)
{
    return [what](const DevToolsReply& reply) {
        if (reply.ok)
            return BeforeLoadEnd{};
        return BeforeLoadEnd::Failed(QStringLiteral("The web engine did not take the %1: %2").arg(what, reply.error),
                                     TFailureKind::EngineLost);
    };
}

// The selectors are read by the engine on the blank page, before anything
// else is set: one it cannot read makes the request unusable.
void CheckSelectors(BeforeLoadRun& run)
{
    for (const QString& selectors : run.page.steering.selectors) {
        run.Await("Runtime.evaluate", {{"expression", SelectorCheckExpression(selectors)}, {"returnByValue", true}},
                  [selectors](const DevToolsReply& reply) {
                      if (SelectorsRead(reply))
                          return BeforeLoadEnd{};
                      return BeforeLoadEnd::Failed(InvalidSelectorText(selectors), TFailureKind::Request);
                  });
    }
}

QJsonObject DeviceMetrics(QSize viewport, const PageRequest& request)
{
    // A device's screen is its own viewport.
    const DeviceProfile* device = FindDevice(request.Device);
    const QSize screen = device ? QSize(device->width, device->height) : PrimaryScreenSize();
    return {{"width", viewport.width()},
            {"height", viewport.height()},
            {"deviceScaleFactor", request.DeviceScale},
            {"mobile", device && device->mobile},
            {"screenWidth", screen.width()},
            {"screenHeight", screen.height()}};
}

// Awaited, as the user agent is: a page loaded before the answer may lay
// itself out, and run its first scripts, at the engine's own width and
// scale. A device the engine does not take keeps the page from loading, as
// its touch screen does; without one a refusal leaves the engine's own
// viewport, as it always did.
void SetViewport(BeforeLoadRun& run)
{
    const bool device = FindDevice(run.page.request.Device) != nullptr;
    run.Await("Emulation.setDeviceMetricsOverride", DeviceMetrics(run.page.viewport, run.page.request),
              device ? Refusal(QStringLiteral("device"))
                     : BeforeLoadRun::Check([](const DevToolsReply&) { return BeforeLoadEnd{}; }));
}

// A device's touch screen: touch events and navigator.maxTouchPoints.
void SetTouch(BeforeLoadRun& run)
{
    const DeviceProfile* device = FindDevice(run.page.request.Device);
    if (!device || !device->touch)
        return;
    run.Await("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}},
              Refusal(QStringLiteral("device")));
}

// The user agent, and the languages that go with it in the same call.
void SetUserAgentAndLanguages(BeforeLoadRun& run)
{
    const PreparedPage& page = run.page;
    const DeviceProfile* device = FindDevice(page.request.Device);
    QString ownAgent = UsableUserAgent(page.request.UserAgent);
    if (ownAgent.isEmpty() && device)
        ownAgent = QLatin1String(device->userAgent);
    const QString languages = UsableLanguages(page.request.Languages);
    const QString userAgent = ownAgent.isEmpty() ? page.engineUserAgent : ownAgent;
    if (userAgent.isEmpty() || (ownAgent.isEmpty() && languages.isEmpty()))
        return;
    QJsonObject params{{"userAgent", userAgent}};
    if (!languages.isEmpty())
        params.insert("acceptLanguage", AcceptLanguageList(languages));
    // Awaited: the page's renderer takes it apart from the navigation, and a
    // page loaded before its answer may still see the engine's languages in
    // navigator.language. A refusal leaves the engine's own, as it always did.
    run.Await("Emulation.setUserAgentOverride", params, [](const DevToolsReply&) { return BeforeLoadEnd{}; });
}

// In the page's own browser context (OwnContextOptions), so that no other
// page trusts what this one was let through to.
void IgnoreCertificateErrors(BeforeLoadRun& run)
{
    if (!run.page.request.IgnoreCertificateErrors)
        return;
    run.Await("Security.setIgnoreCertificateErrors", {{"ignore", true}},
              Refusal(QStringLiteral("setting to ignore certificate errors")));
}

// Transparent where the page itself draws nothing, from its first paint.
void ClearDefaultBackground(BeforeLoadRun& run)
{
    if (!run.page.request.TransparentBackground)
        return;
    run.Await("Emulation.setDefaultBackgroundColorOverride",
              {{"color", QJsonObject{{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}},
              Refusal(QStringLiteral("transparent background")));
}

void SetJavaScript(BeforeLoadRun& run)
{
    // Awaited, as the user agent is: a page loaded before the answer may run
    // its first scripts.
    if (!run.page.request.JavaScript)
        run.Await("Emulation.setScriptExecutionDisabled", {{"value", true}},
                  Refusal(QStringLiteral("setting without JavaScript")));
}

// The media type and every media feature in one call: a second call would
// replace the first.
void SetEmulatedMedia(BeforeLoadRun& run)
{
    const PageRequest& request = run.page.request;
    if (!request.DarkColorScheme && !request.ReducedMotion && request.MediaType.isEmpty())
        return;
    QJsonArray features;
    if (request.DarkColorScheme)
        features.append(QJsonObject{{"name", "prefers-color-scheme"}, {"value", "dark"}});
    if (request.ReducedMotion)
        features.append(QJsonObject{{"name", "prefers-reduced-motion"}, {"value", "reduce"}});
    QJsonObject params{{"features", features}};
    if (!request.MediaType.isEmpty())
        params.insert("media", request.MediaType);
    const bool schemeAlone = !request.ReducedMotion && request.MediaType.isEmpty();
    run.Await("Emulation.setEmulatedMedia", params,
              Refusal(schemeAlone ? QStringLiteral("dark colour scheme") : QStringLiteral("emulated media")));
}

void SetTimeZone(BeforeLoadRun& run)
{
    if (run.page.request.TimeZone.isEmpty())
        return;
    run.Await("Emulation.setTimezoneOverride", {{"timezoneId", run.page.request.TimeZone}},
              Refusal(QStringLiteral("time zone")));
}

// In the page's own browser context; a cookie without a domain is for the
// host of the address the page loads.
void SetCookies(BeforeLoadRun& run)
{
    if (run.page.steering.cookies.empty())
        return;
    const QUrl address(run.page.url);
    QJsonArray cookies;
    for (const PageCookie& cookie : run.page.steering.cookies) {
        QJsonObject object{{"name", cookie.name}, {"value", cookie.value}, {"path", cookie.path}};
        if (!cookie.domain.isEmpty()) {
            object.insert("domain", cookie.domain);
        } else {
            QUrl url = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                        | QUrl::RemoveUserInfo);
            if (!cookie.host.isEmpty()) {
                url = QUrl();
                url.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
                url.setHost(cookie.host);
            }
            object.insert("url", url.toString() + cookie.path);
        }
        if (cookie.secure)
            object.insert("secure", true);
        if (cookie.httpOnly)
            object.insert("httpOnly", true);
        if (cookie.expires > 0)
            object.insert("expires", double(cookie.expires));
        cookies.append(object);
    }
    run.Await("Network.setCookies", {{"cookies", cookies}}, Refusal(QStringLiteral("cookies")));
}

// Every request of the page pauses until it is let go (PausedRequests), so
// that the extra headers go to the address's origin alone and the server's
// challenge can be answered.
void InterceptRequests(BeforeLoadRun& run)
{
    const PageSteering& steering = run.page.steering;
    const QStringList& types = run.page.request.BlockedTypes;
    if (!steering.answersChallenge && steering.headers.isEmpty() && types.isEmpty())
        return;
    QJsonArray patterns{QJsonObject{{"urlPattern", "*"}}};
    // Blocked types alone pause only the requests of those types.
    if (!steering.answersChallenge && steering.headers.isEmpty()) {
        patterns = {};
        for (const QString& type : types)
            patterns.append(QJsonObject{{"urlPattern", "*"}, {"resourceType", type}});
    }
    QJsonObject params{{"patterns", patterns}};
    if (steering.answersChallenge)
        params.insert("handleAuthRequests", true);
    run.Await("Fetch.enable", params,
              Refusal(steering.answersChallenge     ? QStringLiteral("credentials")
                      : !steering.headers.isEmpty() ? QStringLiteral("extra headers")
                                                    : QStringLiteral("blocked resource types")));
}

// Requests whose address matches a pattern fail before they are sent.
void BlockAddresses(BeforeLoadRun& run)
{
    const QStringList& patterns = run.page.request.BlockedUrls;
    if (patterns.isEmpty())
        return;
    run.Await("Network.setBlockedURLs", {{"urls", QJsonArray::fromStringList(patterns)}},
              Refusal(QStringLiteral("blocked addresses")));
}

using BeforeLoadStep = void (*)(BeforeLoadRun&);

// In this order. What the page sees from its first request on comes after
// JavaScript: emulated media, cookies, the extra headers and the answer to
// a challenge.
constexpr BeforeLoadStep kBeforeLoad[] = {
    CheckSelectors,
    SetViewport,
    SetTouch,
    SetUserAgentAndLanguages,
    IgnoreCertificateErrors,
    ClearDefaultBackground,
    SetJavaScript,
    SetEmulatedMedia,
    SetTimeZone,
    SetCookies,
    InterceptRequests,
    BlockAddresses,
};

// ---------------------------------------------------------------- after load

// A step after load: done runs once, with an empty text to go on or with why
// the page cannot be captured.
struct AfterLoadRun;
using AfterLoadStep = void (*)(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done);

struct AfterLoadRun {
    PageSession session;
    PageRequest request;
    PageSteering steering;
    std::function<void(std::optional<TBrowserDocument>)> done;
    // Lines for the user that go with the document.
    QStringList notices;
};

// A wait after load ends with the run's time limit; without one, after
// the request's WaitLimitMs. The call outlasts the run's limit.
int WaitLimitInPage(const PageRequest& request)
{
    return request.TimeoutSeconds > 0 ? 0 : request.WaitLimitMs;
}

int WaitCallDeadline(const PageRequest& request)
{
    if (request.TimeoutSeconds <= 0)
        return request.WaitLimitMs + 5000;
    return int(std::min<qint64>(qint64(request.TimeoutSeconds) * 1000 + 5000, INT_MAX));
}

// A page's text: quoted at most kLongestQuote characters long.
QString ExceptionText(const QJsonObject& details)
{
    const QJsonObject exception = details.value("exception").toObject();
    const QString description = exception.value("description").toString();
    if (!description.isEmpty())
        return QuoteCut(description.section(u'\n', 0, 0));
    if (exception.contains("value"))
        return QuoteCut(exception.value("value").toVariant().toString());
    return QuoteCut(details.value("text").toString());
}

// The style sheet goes into every frame of the page (each in a world of its
// own, so the page's scripts neither see nor disturb it) and into the open
// shadow roots of each. A frame that runs in another process of the engine
// is beyond this session's reach and keeps its look.
void ApplyStyles(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    if (run->steering.styleSheet.isEmpty() && run->steering.hidingSheet.isEmpty()) {
        done({});
        return;
    }
    run->session.Send("Page.getFrameTree", {}, [run, done](const DevToolsReply& reply) {
        if (!run->session.HasConnection())
            return;
        if (!reply.ok) {
            done(QStringLiteral("The styles could not be applied: %1").arg(reply.error));
            return;
        }
        QStringList frames;
        std::function<void(const QJsonObject&)> collect = [&](const QJsonObject& tree) {
            frames << tree.value("frame").toObject().value("id").toString();
            for (const QJsonValue child : tree.value("childFrames").toArray())
                collect(child.toObject());
        };
        collect(reply.result.value("frameTree").toObject());
        const auto left = std::make_shared<int>(int(frames.size()));
        const auto oneDone = [left, done] {
            if (--*left == 0)
                done({});
        };
        // Each sheet in a style element of its own.
        QStringList sheets;
        for (const QString& sheet : {run->steering.styleSheet, run->steering.hidingSheet})
            if (!sheet.isEmpty())
                sheets << StyleSheetExpression(sheet);
        const QString expression = sheets.join(u';');
        for (const QString& frame : frames) {
            run->session.Send("Page.createIsolatedWorld", {{"frameId", frame}, {"worldName", "page steering"}},
                              [run, expression, oneDone](const DevToolsReply& world) {
                                  if (!run->session.HasConnection())
                                      return;
                                  if (!world.ok) {
                                      oneDone();
                                      return;
                                  }
                                  run->session.Send("Runtime.evaluate",
                                                    {{"expression", expression},
                                                     {"contextId", world.result.value("executionContextId").toInt()}},
                                                    [oneDone](const DevToolsReply&) { oneDone(); });
                              });
        }
    });
}

// A returned promise is awaited; a throw or a rejection fails the capture
// with its message.
void RunScript(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    if (run->steering.script.isEmpty()) {
        done({});
        return;
    }
    // Without a time limit of the run, the script has one of its own.
    const int deadline = run->request.TimeoutSeconds > 0 ? WaitCallDeadline(run->request) : run->request.WaitLimitMs;
    QElapsedTimer clock;
    clock.start();
    run->session.Send(
        "Runtime.evaluate", {{"expression", run->steering.script}, {"awaitPromise", true}, {"userGesture", true}},
        [run, done, deadline, clock](const DevToolsReply& reply) {
            if (run->session.IsGone())
                return;
            const QString name = run->steering.scriptName;
            // A call that failed well before its deadline (whose timer may
            // fire a little early) says why, not that it took too long.
            if (!reply.ok && clock.elapsed() < deadline - deadline / 10)
                done(QStringLiteral("The script %1 failed: %2").arg(name, QuoteCut(reply.error)));
            else if (!reply.ok)
                done(QStringLiteral("The script %1 did not finish within %2 seconds").arg(name).arg(deadline / 1000));
            else if (reply.result.contains("exceptionDetails"))
                done(QStringLiteral("The script %1 failed: %2")
                         .arg(name, ExceptionText(reply.result.value("exceptionDetails").toObject())));
            else
                done({});
        },
        deadline);
}

void WaitForElement(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    const QString selectors = run->request.WaitFor;
    if (selectors.isEmpty()) {
        done({});
        return;
    }
    QElapsedTimer clock;
    clock.start();
    run->session.Send(
        "Runtime.evaluate",
        {{"expression", WaitForExpression(selectors, WaitLimitInPage(run->request))},
         {"awaitPromise", true},
         {"returnByValue", true}},
        [run, selectors, done, clock](const DevToolsReply& reply) {
            if (run->session.IsGone())
                return;
            if (reply.ok && reply.result.value("result").toObject().value("value").toBool()) {
                done({});
                return;
            }
            if (reply.ok && reply.result.contains("exceptionDetails"))
                done(QStringLiteral("The wait for \"%1\" failed: %2")
                         .arg(QuoteCut(selectors), ExceptionText(reply.result.value("exceptionDetails").toObject())));
            else
                // As long as it really waited: a page that went may end it early.
                done(QStringLiteral("No element matching \"%1\" became visible within %2 seconds")
                         .arg(QuoteCut(selectors))
                         .arg(clock.elapsed() / 1000));
        },
        WaitCallDeadline(run->request));
}

void Delay(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    if (run->request.DelayMs <= 0) {
        done({});
        return;
    }
    // Goes with the connection: an engine that ends meanwhile is reported
    // on its own.
    QTimer::singleShot(run->request.DelayMs, run->session.Context(), [done] { done({}); });
}

void StopMotion(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    if (!run->request.Still) {
        done({});
        return;
    }
    run->session.Send("Runtime.evaluate", {{"expression", StopMotionExpression()}, {"returnByValue", true}},
                      [run, done](const DevToolsReply&) {
                          if (!run->session.IsGone())
                              done({});
                      });
}

// How long the page may take to settle, and how long it must make no
// request before it counts as still.
constexpr int kSettleLimitMs = 10000;
constexpr int kNetworkQuietMs = 500;
constexpr int kSettleRetryMs = 100;

// One look at the page in its own world, again until it is still or the
// limit has passed; then the capture goes on with what the page shows.
void LookForStillness(const std::shared_ptr<AfterLoadRun>& run, int contextId, QElapsedTimer clock,
                      std::function<void(QString failure)> done)
{
    const int left = int(std::max<qint64>(0, kSettleLimitMs - clock.elapsed()));
    run->session.Send(
        "Runtime.evaluate",
        {{"expression", StillnessExpression(left)},
         {"contextId", contextId},
         {"awaitPromise", true},
         {"returnByValue", true}},
        [run, contextId, clock, done](const DevToolsReply& reply) {
            if (run->session.IsGone())
                return;
            const bool still = reply.ok && reply.result.value("result").toObject().value("value").toBool();
            const OpenRequests* requests = run->steering.openRequests.get();
            if (still && (!requests || requests->QuietFor(kNetworkQuietMs))) {
                done({});
                return;
            }
            if (clock.elapsed() >= kSettleLimitMs) {
                run->notices << QStringLiteral("the page did not settle within %1 s; captured as it was")
                                    .arg(kSettleLimitMs / 1000);
                done({});
                return;
            }
            QTimer::singleShot(kSettleRetryMs, run->session.Context(),
                               [run, contextId, clock, done] { LookForStillness(run, contextId, clock, done); });
        },
        kSettleLimitMs + 5000);
}

void Settle(const std::shared_ptr<AfterLoadRun>& run, std::function<void(QString failure)> done)
{
    if (!run->request.Settle) {
        done({});
        return;
    }
    QElapsedTimer clock;
    clock.start();
    run->session.Send("Page.getFrameTree", {}, [run, clock, done](const DevToolsReply& tree) {
        if (run->session.IsGone())
            return;
        const QString frame =
            tree.result.value("frameTree").toObject().value("frame").toObject().value("id").toString();
        run->session.Send("Page.createIsolatedWorld", {{"frameId", frame}, {"worldName", "page settling"}},
                          [run, clock, done](const DevToolsReply& world) {
                              if (run->session.IsGone())
                                  return;
                              if (!world.ok) {
                                  done(QStringLiteral("The page could not be settled: %1").arg(world.error));
                                  return;
                              }
                              LookForStillness(run, world.result.value("executionContextId").toInt(), clock, done);
                          });
    });
}

// In this order, each after the one before has ended: styles, then the
// script, then the waits, then motion stopped and the page settled. The
// measurement that gives the capture area follows them all.
constexpr AfterLoadStep kAfterLoad[] = {
    ApplyStyles, RunScript, WaitForElement, Delay, StopMotion, Settle,
};

void RunAfterLoad(const std::shared_ptr<AfterLoadRun>& run, size_t index)
{
    if (run->session.IsGone()) {
        run->done(std::nullopt);
        return;
    }
    if (index == std::size(kAfterLoad)) {
        if (run->notices.isEmpty()) {
            MeasureDocument(run->session, run->request.Element, run->request.JavaScript, run->done);
            return;
        }
        MeasureDocument(run->session, run->request.Element, run->request.JavaScript,
                        [run](std::optional<TBrowserDocument> document) {
                            if (document)
                                for (const QString& notice : run->notices)
                                    document->AddNotice(notice);
                            run->done(std::move(document));
                        });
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

std::optional<ContextOptions> OwnContextOptions(const PageRequest& request)
{
    // A proxy that fails its check is never handed to the engine.
    const QString proxy = IsPageProxy(request.Proxy) ? request.Proxy : QString();
    if (!request.IgnoreCertificateErrors && proxy.isEmpty())
        return std::nullopt;
    return ContextOptions{proxy};
}

bool NeedsEngineUserAgent(const PageRequest& request)
{
    return UsableUserAgent(request.UserAgent).isEmpty() && !FindDevice(request.Device)
           && !UsableLanguages(request.Languages).isEmpty();
}

void ApplyViewport(const PageSession& session, QSize viewport, const PageRequest& request)
{
    session.Send("Emulation.setDeviceMetricsOverride", DeviceMetrics(viewport, request));
}

void PrepareBeforeLoad(const PreparedPage& page, std::function<void(const BeforeLoadEnd&)> done)
{
    const auto run = std::make_shared<BeforeLoadRun>(page, std::move(done));
    for (const BeforeLoadStep step : kBeforeLoad)
        step(*run);
    run->Sent();
}

void PrepareAfterLoad(const PageSession& session, const PageRequest& request, const PageSteering& steering,
                      std::function<void(std::optional<TBrowserDocument>)> done)
{
    RunAfterLoad(std::make_shared<AfterLoadRun>(AfterLoadRun{session, request, steering, std::move(done), {}}), 0);
}
