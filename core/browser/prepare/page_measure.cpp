/*
 * Measures a loaded page by evaluating one script in it and turning the script's reply into a
 * TBrowserDocument. MeasureDocument fills in the script template, sends it as a single
 * Runtime.evaluate call and hands the reply to DocumentFrom, which sorts out failures before it
 * reads the sizes. ElementFrom and BoxFrom convert the script's arrays, so their lengths and order
 * must match what the script returns. When the page's scripts are off, a timer on this side ends
 * the script's wait through a window property that both sides know by the same name.
 */
#include "browser/prepare/page_measure.h"

#include "base/shown_text.h"
#include "browser/prepare/steering_scripts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <memory>

namespace {

// The script waits for fonts and images itself (kSettleLimitMs); the call's
// own deadline covers a page whose script never yields.
constexpr int kSettleLimitMs = 5000;
// Has to stay well above kSettleLimitMs: the wait may use 5000 ms of these 20000, which leaves
// 15000 for rendering deferred sections and measuring.
constexpr int kMeasureDeadlineMs = 20000;

// With the page's scripts off the engine runs no timer, event listener or
// animation frame of the page, not even the measuring script's own: its
// settle limit is then released from here, through this property.
const char* const kSettleRelease = "__measureSettleRelease";

// A template for QString::arg: %1 is the settle limit in milliseconds, %2 the selectors as a
// JavaScript literal or null, %3 whether scripts run, %4 the release property. A percent sign
// followed by a digit anywhere else in the text would be taken for a placeholder too.
const char* const kMeasureScript = R"JS(
(async () => {
  const scriptsRun = %3;
  const limit = ms => new Promise(done => scriptsRun ? setTimeout(done, ms)
      : Object.defineProperty(window, '%4', {value: done, configurable: true}));
  const settle = (promise, ms) => Promise.race([promise, limit(ms)]);
  for (const element of document.querySelectorAll('img[loading], iframe[loading]')) {
    if (String(element.loading).toLowerCase() === 'lazy') element.loading = 'eager';
  }
  // A section the page defers (content-visibility: auto) is painted only
  // near the viewport; a capture beyond it would show it blank. The style
  // inside a deferred section is not kept, so its subtree is looked into
  // only once the section is rendered, one level of them at a time.
  const deferred = (parent, found) => {
    for (const element of parent.children) {
      if (getComputedStyle(element).contentVisibility === 'auto') {
        found.push(element);
        continue;
      }
      if (element.shadowRoot) deferred(element.shadowRoot, found);
      deferred(element, found);
    }
  };
  for (let parents = [document]; parents.length > 0;) {
    const found = [];
    for (const parent of parents) {
      deferred(parent, found);
      if (parent.shadowRoot) deferred(parent.shadowRoot, found);
    }
    for (const element of found) element.style.setProperty('content-visibility', 'visible', 'important');
    parents = found;
  }
  // An image's load or error would never be told without scripts; the
  // page's load has waited for its images then, none being lazy.
  const images = !scriptsRun ? [] : Array.from(document.images).filter(image => !image.complete).map(image =>
      new Promise(done => { image.addEventListener('load', done, {once: true});
                            image.addEventListener('error', done, {once: true}); }));
  const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
  await settle(Promise.all([fonts, ...images]), %1);
  if (!scriptsRun) delete window['%4'];
  window.scrollTo(0, 0);
  const size = element => element ? [element.scrollWidth, element.scrollHeight] : null;
  // A document without a body (a stand-alone SVG) is as large as its root
  // element's box: its own size, or the viewport's when it has none.
  const rootBox = () => {
    const rect = document.documentElement.getBoundingClientRect();
    return [Math.ceil(rect.width), Math.ceil(rect.height)];
  };
  const box = selectors => {
    if (selectors === null) return null;
    const element = document.querySelector(selectors);
    if (!element) return 'none';
    const rect = element.getBoundingClientRect();
    return [rect.left + window.scrollX, rect.top + window.scrollY, rect.width, rect.height];
  };
  const bodyless = !document.body && document.documentElement;
  return {readyState: document.readyState, body: bodyless ? rootBox() : size(document.body),
          root: bodyless ? rootBox() : size(document.documentElement),
          element: box(%2), title: document.title};
})()
)JS";

// Takes [width, height]. The script's null for a missing element becomes an empty array here and
// so gives nothing. toInt yields 0 for a number with a fraction, which is why the script rounds a
// root box up first: 100.5 arrives as 101.
std::optional<TBrowserElement> ElementFrom(const QJsonValue& value)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2)
        return std::nullopt;
    return TBrowserElement{pair.at(0).toInt(), pair.at(1).toInt()};
}

// Takes [left, top, width, height] and keeps fractions. The script's 'none' and null are not
// arrays, so both give nothing.
std::optional<QRectF> BoxFrom(const QJsonValue& value)
{
    const QJsonArray box = value.toArray();
    if (box.size() != 4)
        return std::nullopt;
    return QRectF(box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), box.at(3).toDouble());
}

// The checks go from the outside in: the call itself, then a throw inside the script, then the
// element. Sizes are read only once all of them have passed.
TBrowserDocument DocumentFrom(const DevToolsReply& reply, const QString& element)
{
    if (!reply.ok)
        return TBrowserDocument::Failed(reply.error);
    // A script that throws still gets an ok reply, so this needs its own check. Selectors that
    // querySelector cannot parse end up here, not at the "No element matches" failure.
    if (reply.result.contains("exceptionDetails")) {
        return TBrowserDocument::Failed(
            QStringLiteral("The document could not be measured: %1")
                .arg(reply.result.value("exceptionDetails").toObject().value("text").toString()));
    }
    const QJsonObject value = reply.result.value("result").toObject().value("value").toObject();
    std::optional<QRectF> box;
    // Without selectors the box stays unset, which is no failure; with them, an unset box means
    // that nothing matched.
    if (!element.isEmpty()) {
        box = BoxFrom(value.value("element"));
        if (!box)
            return TBrowserDocument::Failed(QStringLiteral("No element matches \"%1\"").arg(QuoteCut(element)));
        // An element can match and still have no area: one with display: none reports a box of 0
        // by 0.
        if (box->width() <= 0 || box->height() <= 0)
            return TBrowserDocument::Failed(
                QStringLiteral("The element matching \"%1\" has an empty box").arg(QuoteCut(element)));
    }
    return TBrowserDocument::Measured(ElementFrom(value.value("body")), ElementFrom(value.value("root")),
                                      value.value("readyState").toString(), box)
        .WithTitle(value.value("title").toString());
}

}  // namespace

// Both callbacks hold their own copy of session, so the caller's need not outlive this call.
void MeasureDocument(const PageSession& session, const QString& element, bool scriptsRun,
                     std::function<void(std::optional<TBrowserDocument>)> done)
{
    // All four values go into one arg call, which replaces them in a single pass. With chained
    // calls, selectors containing "%3" would have a later value written into them.
    const QString script = QString::fromLatin1(kMeasureScript)
                               .arg(QString::number(kSettleLimitMs),
                                    element.isEmpty() ? QStringLiteral("null") : JavaScriptString(element),
                                    scriptsRun ? QStringLiteral("true") : QStringLiteral("false"),
                                    QString::fromLatin1(kSettleRelease));
    // Goes with the reply: stopped when the measurement ends first.
    std::shared_ptr<QTimer> release;
    if (!scriptsRun) {
        release = std::make_shared<QTimer>();
        release->setSingleShot(true);
        // Session.Context() as the receiver drops the timeout once that object is destroyed. The
        // expression tests the property before calling it, as the script deletes it when its wait
        // is over.
        QObject::connect(release.get(), &QTimer::timeout, session.Context(), [session] {
            if (!session.IsGone())
                session.Send("Runtime.evaluate", {{"expression", QStringLiteral("window['%1'] && window['%1']()")
                                                                     .arg(QString::fromLatin1(kSettleRelease))}});
        });
        release->start(kSettleLimitMs);
    }
    // The reply's callback holds the shared pointer to the timer, which would otherwise be
    // destroyed when this function returns and never fire.
    session.Send(
        "Runtime.evaluate", {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}},
        [session, element, release, done = std::move(done)](const DevToolsReply& reply) {
            if (release)
                release->stop();
            // Checked before the reply is read, so that an engine that went away gives nothing
            // instead of a failed document.
            if (session.IsGone()) {
                done(std::nullopt);
                return;
            }
            done(DocumentFrom(reply, element));
        },
        kMeasureDeadlineMs);
}
