#include "browser/tiled_draw.h"

#include "browser/devtools_connection.h"
#include "browser/png_tile.h"

#include <QJsonObject>

#include <cmath>

namespace {

// The engine draws a single capture into one texture; tiles stay well below
// its limit (16384) and keep the decoded tile small.
constexpr int kMaxTileSide = 8192;
constexpr qint64 kMaxTilePixels = 8 * 1024 * 1024;
constexpr int kCaptureDeadlineMs = 60000;

// Only ever touched on the UI thread.
qint64 engineMilliseconds = 0;

}  // namespace

TiledDraw::TiledDraw(QImage& target, QRect area, double deviceScale, QSize viewport, bool pageScripts)
    : target_(target), origin_(area.topLeft()), scale_(deviceScale), viewport_(viewport), pageScripts_(pageScripts)
{
    const int width = std::min(int(std::lround(area.width() * scale_)), target.width());
    const int height = std::min(int(std::lround(area.height() * scale_)), target.height());
    if (width <= 0 || height <= 0)
        return;
    const int tileWidth = std::min(width, kMaxTileSide);
    const int tileHeight = int(std::clamp<qint64>(kMaxTilePixels / tileWidth, 1, kMaxTileSide));
    for (int y = 0; y < height; y += tileHeight)
        for (int x = 0; x < width; x += tileWidth)
            tiles_.emplace_back(x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y));
}

TiledDraw::~TiledDraw()
{
    Thaw();
}

qint64 TiledDraw::EngineMilliseconds()
{
    return engineMilliseconds;
}

void TiledDraw::Start(DevToolsConnection& connection, const QString& session, Finished finished)
{
    connection_ = &connection;
    session_ = session;
    finished_ = std::move(finished);
    if (tiles_.empty()) {
        Finish(QString());
        return;
    }
    if (tiles_.size() > 1)
        Freeze();
    RequestTile(0);
}

// The engine takes a session's calls in order: the tiles asked for after
// this one are drawn from the frozen page, and a page thawed before the
// draw is told to have ended runs again before anything else is asked of it.
void TiledDraw::Freeze()
{
    if (pageScripts_)
        connection_->Call("Emulation.setScriptExecutionDisabled", {{"value", true}}, session_);
    connection_->Call("Page.setWebLifecycleState", {{"state", "frozen"}}, session_);
    frozen_ = true;
}

// A page whose scripts were turned off for it keeps them off.
void TiledDraw::Thaw()
{
    if (!frozen_)
        return;
    frozen_ = false;
    if (!connection_ || !connection_->IsOpen())
        return;
    connection_->Call("Page.setWebLifecycleState", {{"state", "active"}}, session_);
    if (pageScripts_)
        connection_->Call("Emulation.setScriptExecutionDisabled", {{"value", false}}, session_);
}

// The next tile is asked for before the one just drawn is decoded, so the
// engine draws while this process decodes. Only one capture is ever in
// flight: the engine's beyond-viewport captures resize the page's view and
// put it back, and two at once garble each other.
void TiledDraw::RequestTile(size_t index)
{
    if (!connection_) {
        Finish(QStringLiteral("The web engine is not running"));
        return;
    }
    // The clip is in CSS pixels of the page; the engine draws it at the
    // viewport's device scale.
    const QRect tile = tiles_[index];
    const double x = origin_.x() + tile.x() / scale_;
    const double y = origin_.y() + tile.y() / scale_;
    const double width = tile.width() / scale_;
    const double height = tile.height() / scale_;
    const bool beyondViewport = x + width > viewport_.width() || y + height > viewport_.height();
    requested_.start();
    connection_->CallForData(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"optimizeForSpeed", true},
         {"captureBeyondViewport", beyondViewport},
         {"clip", QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", 1}}}},
        session_,
        [weak = weak_from_this(), index](const DevToolsReply& reply) {
            // Kept alive through the call, even if its owner drops it.
            if (const std::shared_ptr<TiledDraw> self = weak.lock())
                self->PlaceTileFromReply(index, reply);
        },
        kCaptureDeadlineMs);
}

void TiledDraw::PlaceTileFromReply(size_t index, const DevToolsReply& reply)
{
    if (!finished_)
        return;  // already ended
    engineMilliseconds += requested_.elapsed();
    if (!reply.ok) {
        Finish(reply.error);
        return;
    }
    const bool last = index + 1 == tiles_.size();
    if (!last) {
        RequestTile(index + 1);
        if (!finished_)
            return;
    }
    const QRect tile = tiles_[index];
    const QString error = PlaceTile(reply.data, target_, tile);
    if (!error.isEmpty()) {
        Finish(error);
        return;
    }
    // Tiles come row band by row band, left to right.
    const bool bandEnds = last || tiles_[index + 1].y() != tile.y();
    if (bandEnds && rowsPlaced_) {
        rowsPlaced_(tile.y() + tile.height());
        if (!finished_)
            return;  // ended meanwhile
    }
    if (last)
        Finish(QString());
}

void TiledDraw::Finish(const QString& error)
{
    Thaw();
    const Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished)
        finished(error);
}
