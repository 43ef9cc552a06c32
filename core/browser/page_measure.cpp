/*
 * Measures a loaded document by running one script in the page and turning its reply into a
 * TBrowserDocument. The script makes lazy images and frames load, waits a bounded time for fonts
 * and images, scrolls to the top and returns the scroll sizes of body and root. MeasureDocument
 * sends it and hands the reply to DocumentFrom, which reads the sizes through ElementFrom.
 */
#include "browser/page_measure.h"

#include "browser/devtools_connection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

// The script waits for fonts and images itself (kSettleLimitMs); the call's
// own deadline covers a page whose script never yields.
constexpr int kSettleLimitMs = 5000;
// Must stay longer than the script's own wait, or a slowly loading page would lose its answer.
constexpr int kMeasureDeadlineMs = 20000;

// Lazy elements turn eager before the incomplete images are listed, so that their loads are waited
// for too. An image that fails ends its wait through the error event.
const char* const kMeasureScript = R"JS(
(async () => {
  const settle = (promise, ms) => Promise.race([promise, new Promise(done => setTimeout(done, ms))]);
  for (const element of document.querySelectorAll('img[loading], iframe[loading]')) {
    if (String(element.loading).toLowerCase() === 'lazy') element.loading = 'eager';
  }
  const images = Array.from(document.images).filter(image => !image.complete).map(image =>
      new Promise(done => { image.addEventListener('load', done, {once: true});
                            image.addEventListener('error', done, {once: true}); }));
  const fonts = document.fonts ? document.fonts.ready : Promise.resolve();
  await settle(Promise.all([fonts, ...images]), %1);
  window.scrollTo(0, 0);
  const size = element => element ? [element.scrollWidth, element.scrollHeight] : null;
  return {readyState: document.readyState, body: size(document.body), root: size(document.documentElement)};
})()
)JS";

// The script sends [width, height], or null for an element the document lacks. Null converts to an
// empty array and so gives no element, not one of 0 by 0.
std::optional<TBrowserElement> ElementFrom(const QJsonValue& value)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2)
        return std::nullopt;
    return TBrowserElement{pair.at(0).toInt(), pair.at(1).toInt()};
}

TBrowserDocument DocumentFrom(const DevToolsReply& reply)
{
    if (!reply.ok)
        return TBrowserDocument::Failed(reply.error);
    // A script that throws still gets an ok reply, with exceptionDetails in it.
    if (reply.result.contains("exceptionDetails")) {
        return TBrowserDocument::Failed(
            QStringLiteral("The document could not be measured: %1")
                .arg(reply.result.value("exceptionDetails").toObject().value("text").toString()));
    }
    const QJsonObject value = reply.result.value("result").toObject().value("value").toObject();
    return TBrowserDocument::Measured(ElementFrom(value.value("body")), ElementFrom(value.value("root")),
                                      value.value("readyState").toString());
}

}  // namespace

void MeasureDocument(DevToolsConnection& connection, const QString& session,
                     std::function<void(std::optional<TBrowserDocument>)> done)
{
    const QString script = QString::fromLatin1(kMeasureScript).arg(kSettleLimitMs);
    QPointer<DevToolsConnection> link(&connection);
    connection.Call(
        "Runtime.evaluate", {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}}, session,
        [link, done = std::move(done)](const DevToolsReply& reply) {
            // No value means that the connection ended, as distinct from a measurement that
            // failed.
            if (!link || !link->IsOpen()) {
                done(std::nullopt);
                return;
            }
            done(DocumentFrom(reply));
        },
        kMeasureDeadlineMs);
}
