#include "browser/page/unpainted_check.h"

#include "browser/page/page_session.h"

#include <QJsonObject>
#include <QPointer>

namespace {

// The page has been measured and laid out: the script only reads.
constexpr int kCheckDeadlineMs = 10000;

// Images are counted where they meet the area (page coordinates, CSS
// pixels) with a box of their own; a hidden one or one outside is not
// drawn anyway, and one that failed to load is complete (drawn as the
// engine shows a broken image).
const char* const kUnpaintedScript = R"JS(
(() => {
  const left = %1, top = %2, right = %1 + %3, bottom = %2 + %4;
  let images = 0;
  for (const image of document.images) {
    if (image.complete) continue;
    const rect = image.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) continue;
    const x = rect.left + window.scrollX, y = rect.top + window.scrollY;
    if (x < right && x + rect.width > left && y < bottom && y + rect.height > top) ++images;
  }
  return images;
})()
)JS";

}  // namespace

QString UnpaintedText(int images)
{
    return QStringLiteral("The picture is incomplete: %1 of the capture area had not loaded when it was drawn.")
        .arg(images == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(images));
}

void CheckUnpainted(const PageSession& session, QRect area, std::function<void(const QString& missing)> done)
{
    const QString script = QString::fromLatin1(kUnpaintedScript)
                               .arg(QString::number(area.x()), QString::number(area.y()), QString::number(area.width()),
                                    QString::number(area.height()));
    const auto counted = [done](const DevToolsReply& reply) {
        const int images = reply.ok && !reply.result.contains("exceptionDetails")
                               ? reply.result.value("result").toObject().value("value").toInt()
                               : 0;
        done(images > 0 ? UnpaintedText(images) : QString());
    };
    // Counted in a world of its own: the page's scripts cannot change what
    // document.images or an image's complete say there. The world is made
    // in the page's main frame, whose id is the page's own for its life.
    session.Send(
        "Page.createIsolatedWorld", {{"frameId", session.Target().frameId}, {"worldName", "unpainted check"}},
        [session, script, done, counted](const DevToolsReply& world) {
            if (!world.ok) {
                done({});
                return;
            }
            session.Send("Runtime.evaluate",
                         {{"expression", script},
                          {"returnByValue", true},
                          {"contextId", world.result.value("executionContextId").toInt()}},
                         counted, kCheckDeadlineMs);
        },
        kCheckDeadlineMs);
}
