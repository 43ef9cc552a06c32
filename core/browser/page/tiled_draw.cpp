#include "browser/page/tiled_draw.h"

#include "browser/page/frame_tile.h"
#include "browser/page/png_tile.h"

#include <QJsonObject>

#include <cmath>
#include <utility>

namespace {

// The engine draws a single capture into one texture; tiles stay well below
// its limit (16384) and keep the decoded tile small.
constexpr int kMaxTileSide = 8192;
constexpr qint64 kMaxTilePixels = 8 * 1024 * 1024;
constexpr int kCaptureDeadlineMs = 60000;
// Below this many rows a picture is drawn in bands beyond the viewport, as
// ever: the choice of the way follows the picture alone, never the time a
// tile took, so a page gives the same picture on a busy machine. A page that
// draws on our frames waits for several of them in each band beyond the
// viewport, while each of its screens costs one: any picture of more than one
// tile is scrolled through there.
constexpr int kScrolledFromRows = 60000;
constexpr int kScrolledOnFramesFromRows = 0;
// Looking through every element of a very long page takes a few seconds.
constexpr int kPageScriptDeadlineMs = 30000;

// Only ever touched on the UI thread.
qint64 engineMilliseconds = 0;
qint64 placingNanoseconds = 0;
qint64 drawingNanoseconds = 0;
int lastScrolledTiles = 0;
std::vector<TiledDraw::TileTime> lastTileTimes;

// The first line of what a script of ours threw in the page.
QString ExceptionLine(const QJsonObject& details)
{
    const QString thrown = details.value("exception").toObject().value("description").toString().section('\n', 0, 0);
    return thrown.isEmpty() ? details.value("text").toString() : thrown;
}

}  // namespace

TiledDraw::TiledDraw(QImage& target, QRect area, double deviceScale, QSize viewport, bool pageScripts)
    : target_(target),
      area_(area),
      origin_(area.topLeft()),
      scale_(deviceScale),
      viewport_(viewport),
      pageScripts_(pageScripts)
{
    const int width = std::min(int(std::lround(area.width() * scale_)), target.width());
    const int height = std::min(int(std::lround(area.height() * scale_)), target.height());
    if (width <= 0 || height <= 0)
        return;
    const int tileWidth = std::min(width, kMaxTileSide);
    const int tileHeight = int(std::clamp<qint64>(kMaxTilePixels / tileWidth, 1, kMaxTileSide));
    tiles_ = BandsOfTiles(width, height, tileWidth, tileHeight);
}

TiledDraw::~TiledDraw()
{
    Thaw();
}

qint64 TiledDraw::EngineMilliseconds()
{
    return engineMilliseconds;
}

qint64 TiledDraw::PlacingMilliseconds()
{
    return placingNanoseconds / 1000000;
}

qint64 TiledDraw::DrawingMilliseconds()
{
    return drawingNanoseconds / 1000000;
}

int TiledDraw::LastScrolledTiles()
{
    return lastScrolledTiles;
}

const std::vector<TiledDraw::TileTime>& TiledDraw::LastTileTimes()
{
    return lastTileTimes;
}

void TiledDraw::Start(const PageSession& session, Finished finished)
{
    session_ = session;
    finished_ = std::move(finished);
    drawing_.start();
    lastScrolledTiles = 0;
    lastTileTimes.clear();
    if (tiles_.empty()) {
        Finish(QString());
        return;
    }
    if (tiles_.size() == 1) {
        if (frames_ && TileIsViewport(tiles_[0].rect, area_.left(), area_.top(), 0, viewport_, scale_))
            CaptureViewportFrame();
        else
            RequestTile(0);
        return;
    }
    Freeze();
}

// A tall picture of one column of tiles within the viewport's width may be
// scrolled through.
bool TiledDraw::MayScroll() const
{
    return tiles_.back().rect.x() == 0 && area_.left() >= 0 && area_.right() < viewport_.width()
           && tiles_.back().rect.bottom() + 1 >= (frames_ ? kScrolledOnFramesFromRows : kScrolledFromRows);
}

// The page tells where its fixed elements end and whether it can be
// scrolled through; the tiles below them are then drawn scrolled.
void TiledDraw::PlanScrolledTiles()
{
    session_.Send(
        "Runtime.evaluate", {{"expression", kFixedElementsScript}, {"returnByValue", true}},
        [weak = weak_from_this()](const DevToolsReply& reply) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (!self || !self->finished_)
                return;
            if (reply.ok && !reply.result.contains("exceptionDetails")) {
                const QJsonObject page = reply.result.value("result").toObject().value("value").toObject();
                if (!page.value("bottomSticky").toBool()
                    && CanScrollThrough(self->area_, self->scale_, self->viewport_, page.value("page").toInt())) {
                    const int firstRow = int(
                        std::ceil((page.value("lowest").toDouble() - self->area_.top()) * self->scale_));
                    const int viewportRows = int(std::lround(self->viewport_.height() * self->scale_));
                    const int width = self->tiles_.front().rect.width();
                    const int height = self->tiles_.back().rect.bottom() + 1;
                    // A page at its top whose fixed elements all lie in its
                    // first screen: that screen is drawn as the viewport
                    // shows it, sparing the first band beyond the viewport
                    // (seconds on a long page). Otherwise the first band is
                    // drawn beyond the viewport in any case.
                    if (page.value("atTop").toBool() && self->area_.top() == 0 && firstRow <= viewportRows) {
                        self->tiles_ = ScrolledBelow(BandsOfTiles(width, height, width, viewportRows), viewportRows,
                                                     viewportRows, height);
                        self->firstScreenShown_ = true;
                    } else
                        self->tiles_ = ScrolledBelow(self->tiles_, std::max(firstRow, 1), viewportRows, height);
                }
            }
            if (self->tiles_.back().scrolled)
                self->RequestTile(0);
            else
                self->FreezeLifecycle();
        },
        kPageScriptDeadlineMs);
}

// The first tile is asked for once the engine has answered that the page
// is frozen (its scripts off, and for a draw beyond the viewport only its
// lifecycle too): its calls go to the page's process and to the browser's
// own, which keep no order between them. A page thawed before the draw is told
// to have ended runs again before anything else is asked of it.
void TiledDraw::Freeze()
{
    frozen_ = true;
    if (!MayScroll()) {
        if (pageScripts_)
            session_.Send("Emulation.setScriptExecutionDisabled", {{"value", true}});
        FreezeLifecycle();
        return;
    }
    // A page that may be scrolled through keeps its lifecycle: the engine
    // hides a frozen page and shows it again for every capture, which throws
    // away what it has painted, a third of a scrolled tile's cost. With its
    // scripts off nothing of the page runs between the tiles all the same.
    if (!pageScripts_) {
        PlanScrolledTiles();
        return;
    }
    session_.Send(
        "Emulation.setScriptExecutionDisabled", {{"value", true}},
        [weak = weak_from_this()](const DevToolsReply&) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (self && self->finished_)
                self->PlanScrolledTiles();
        },
        kPageScriptDeadlineMs);
}

// A draw of tiles beyond the viewport only: the page is frozen as well,
// then the first tile is asked for.
void TiledDraw::FreezeLifecycle()
{
    lifecycleFrozen_ = true;
    session_.Send(
        "Page.setWebLifecycleState", {{"state", "frozen"}},
        [weak = weak_from_this()](const DevToolsReply&) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (self && self->finished_)
                self->RequestTile(0);
        },
        kPageScriptDeadlineMs);
}

// A page whose scripts were turned off for it keeps them off.
void TiledDraw::Thaw()
{
    if (!frozen_)
        return;
    frozen_ = false;
    if (session_.IsGone())
        return;
    if (hidden_)
        session_.Send("Runtime.evaluate", {{"expression", kRestoreFixedElementsScript}});
    hidden_ = false;
    if (lifecycleFrozen_)
        session_.Send("Page.setWebLifecycleState", {{"state", "active"}});
    lifecycleFrozen_ = false;
    if (pageScripts_)
        session_.Send("Emulation.setScriptExecutionDisabled", {{"value", false}});
}

// A scrolled tile is captured once the page has scrolled to it; should the
// page not reach it (it ends above), it is drawn beyond the viewport.
void TiledDraw::RequestTile(size_t index)
{
    if (!session_.HasConnection()) {
        Finish(QStringLiteral("The web engine is not running"));
        return;
    }
    const QRect tile = tiles_[index].rect;
    const double y = origin_.y() + tile.y() / scale_;
    tileStarted_.start();
    if (!tiles_[index].scrolled) {
        const double x = origin_.x() + tile.x() / scale_;
        const bool beyondViewport = x + tile.width() / scale_ > viewport_.width()
                                    || y + tile.height() / scale_ > viewport_.height();
        if (!hidden_) {
            // That screen is the page's next frame, as a screen alone is.
            if (index == 0 && frames_ && firstScreenShown_
                && TileIsViewport(tile, area_.left(), y, 0, viewport_, scale_))
                CaptureFrame(0);
            else
                CaptureTile(index, beyondViewport);
            return;
        }
        // Back from scrolled tiles: the page at its top again, its fixed
        // elements where they were, before the engine draws it.
        hidden_ = false;
        session_.Send(
            "Runtime.evaluate", {{"expression", kRestoreFixedElementsScript}},
            [weak = weak_from_this(), index, beyondViewport](const DevToolsReply& reply) {
                const std::shared_ptr<TiledDraw> self = weak.lock();
                if (!self || !self->finished_)
                    return;
                if (!reply.ok)
                    self->Finish(reply.error);
                else
                    self->CaptureTile(index, beyondViewport);
            },
            kPageScriptDeadlineMs);
        return;
    }
    ++lastScrolledTiles;
    if (hidden_) {
        ScrollToTile(index, y);
        return;
    }
    // Undone on every path from here on (Thaw), a failure of the script
    // too: it keeps what it changes before it changes anything.
    hidden_ = true;
    session_.Send(
        "Runtime.evaluate", {{"expression", kHideFixedElementsScript}},
        [weak = weak_from_this(), index, y](const DevToolsReply& reply) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (!self || !self->finished_)
                return;
            if (!reply.ok)
                self->Finish(reply.error);
            else if (reply.result.contains("exceptionDetails"))
                // Its sticky elements would stand in every viewport.
                self->Finish(QStringLiteral("The page could not be readied for a scrolled draw: %1")
                                 .arg(ExceptionLine(reply.result.value("exceptionDetails").toObject())));
            else
                self->ScrollToTile(index, y);
        },
        kPageScriptDeadlineMs);
}

void TiledDraw::ScrollToTile(size_t index, double y)
{
    requested_.start();
    session_.Send(
        "Runtime.evaluate", {{"expression", QString::fromLatin1(kScrollScript).arg(y)}, {"returnByValue", true}},
        [weak = weak_from_this(), index, y](const DevToolsReply& reply) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (!self || !self->finished_)
                return;
            if (!reply.ok) {
                self->Finish(reply.error);
                return;
            }
            engineMilliseconds += self->requested_.elapsed();
            const double scrolled = reply.result.value("result").toObject().value("value").toDouble(-1);
            const double bottom = y + self->tiles_[index].rect.height() / self->scale_;
            if (self->frames_
                && TileIsViewport(self->tiles_[index].rect, self->area_.left(), y, scrolled, self->viewport_,
                                  self->scale_))
                self->CaptureFrame(index);
            else
                self->CaptureTile(index,
                                  !(scrolled >= 0 && y >= scrolled && bottom <= scrolled + self->viewport_.height()));
        },
        kCaptureDeadlineMs);
}

// The next tile is asked for before the one just drawn is decoded, so the
// engine draws while this process decodes. Only one capture is ever in
// flight: the engine's beyond-viewport captures resize the page's view and
// put it back, and two at once garble each other.
void TiledDraw::CaptureTile(size_t index, bool beyondViewport)
{
    // A request that fails at once (the engine's pipe closed under it) ends
    // the draw within this call, and its owner may drop it meanwhile.
    const std::shared_ptr<TiledDraw> alive = shared_from_this();
    // The clip is in CSS pixels of the page; the engine draws it at the
    // viewport's device scale.
    const QRect tile = tiles_[index].rect;
    const double x = origin_.x() + tile.x() / scale_;
    const double y = origin_.y() + tile.y() / scale_;
    const double width = tile.width() / scale_;
    const double height = tile.height() / scale_;
    if (frames_) {
        frames_->Run();
        frames_->Hurry(!beyondViewport);
    }
    requested_.start();
    session_.SendForData(
        "Page.captureScreenshot",
        {{"format", "png"},
         {"optimizeForSpeed", true},
         {"captureBeyondViewport", beyondViewport},
         {"clip", QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", 1}}}},
        [weak = weak_from_this(), index](const DevToolsReply& reply) {
            // Kept alive through the call, even if its owner drops it.
            if (const std::shared_ptr<TiledDraw> self = weak.lock())
                self->PlaceTileFromReply(index, reply);
        },
        kCaptureDeadlineMs);
    if (firstTileAsked_)
        std::exchange(firstTileAsked_, nullptr)();
    // The tile before is put in place while the engine draws this one.
    PlaceWaitingTile();
}

void TiledDraw::PlaceTileFromReply(size_t index, const DevToolsReply& reply)
{
    if (!finished_)
        return;  // already ended
    engineMilliseconds += requested_.elapsed();
    if (frames_)
        frames_->Hurry(false);
    if (!reply.ok) {
        Finish(reply.error);
        return;
    }
    RecordTileTime(index);
    // The tile waits until the next one is asked for: a scrolled tile is
    // asked for once the page has scrolled, and decoding this one first
    // would keep the engine waiting meanwhile.
    waiting_ = WaitingTile{index, reply.data};
    if (index + 1 < tiles_.size()) {
        RequestTile(index + 1);
        return;
    }
    PlaceWaitingTile();
}

void TiledDraw::PlaceWaitingTile()
{
    if (!waiting_ || !finished_)
        return;
    const WaitingTile waiting = std::move(*waiting_);
    waiting_.reset();
    const size_t index = waiting.index;
    const bool last = index + 1 == tiles_.size();
    const QRect tile = tiles_[index].rect;
    QElapsedTimer placing;
    placing.start();
    // A tile as wide as the picture completes its rows as it is inflated:
    // they are told on the way, so the picture's writer goes on with them.
    std::function<void(int)> progress;
    if (rowsPlaced_ && tile.x() == 0 && tile.width() == target_.width())
        progress = [this, top = tile.y()](int rows) {
            if (finished_)
                rowsPlaced_(top + rows);
        };
    const QString error = PlaceTile(waiting.png, target_, tile, progress);
    placingNanoseconds += placing.nsecsElapsed();
    if (!error.isEmpty()) {
        Finish(error);
        return;
    }
    // Tiles come row band by row band, left to right.
    const bool bandEnds = last || tiles_[index + 1].rect.y() != tile.y();
    if (bandEnds && rowsPlaced_) {
        rowsPlaced_(tile.y() + tile.height());
        if (!finished_)
            return;  // ended meanwhile
    }
    if (last)
        Finish(QString());
}

// The time of each tile, for benchmarks.
void TiledDraw::RecordTileTime(size_t index)
{
    const PlannedTile tile = tiles_[index];
    lastTileTimes.push_back({tile.rect.y(), tile.rect.height(), std::max<qint64>(tileStarted_.elapsed(), 1)});
}

void TiledDraw::Finish(const QString& error)
{
    Thaw();
    const Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (drawing_.isValid())
        drawingNanoseconds += drawing_.nsecsElapsed();
    drawing_.invalidate();
    if (finished)
        finished(error);
}
