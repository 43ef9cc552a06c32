#include "browser/page/frame_tile.h"

#include "browser/page/png_tile.h"
#include "browser/page/tiled_draw.h"

#include <QJsonObject>

#include <cmath>
#include <utility>

namespace {

constexpr int kFrameDeadlineMs = 60000;

}  // namespace

bool TileIsViewport(const QRect& tile, int areaLeft, double y, double scrolled, QSize viewport, double scale)
{
    return areaLeft == 0 && tile.x() == 0 && scrolled == y && tile.width() == int(std::lround(viewport.width() * scale))
           && tile.height() == int(std::lround(viewport.height() * scale));
}

// The pump is paused first: the page's frame and ours would be two at once.
// A frame that comes without a picture of the tile's size leaves the tile
// to a capture, as on a page that draws its own frames. A frame in which
// nothing was drawn anew comes without a picture: the first frame after the
// page has changed often draws nothing yet (its content is still being
// prepared) and the next one draws it, so one more frame is asked for
// before the capture, which would wait for the same frames and cost more.
void TiledDraw::CaptureFrame(size_t index, bool again)
{
    if (!again)
        requested_.start();
    frames_->Pause([weak = weak_from_this(), index, again] {
        const std::shared_ptr<TiledDraw> self = weak.lock();
        if (!self || !self->finished_)
            return;
        if (!self->frames_) {
            self->CaptureTile(index, false);
            return;
        }
        self->frames_->Capture(
            {{"format", "png"}, {"optimizeForSpeed", true}},
            [weak, index, again](const DevToolsReply& reply) {
                const std::shared_ptr<TiledDraw> drawn = weak.lock();
                if (!drawn || !drawn->finished_)
                    return;
                if (reply.ok && !again && reply.data.isEmpty() && !reply.result.value("hasDamage").toBool(true))
                    drawn->CaptureFrame(index, true);
                else if (reply.ok && !PngHasSize(reply.data, drawn->tiles_[index].rect.size()))
                    drawn->CaptureTile(index, false);
                else
                    drawn->PlaceTileFromReply(index, reply);
            },
            kFrameDeadlineMs);
        if (self->firstTileAsked_)
            std::exchange(self->firstTileAsked_, nullptr)();
        // The tile before is put in place while the engine draws this one.
        self->PlaceWaitingTile();
    });
}

// A picture of one viewport at the page's top is the page's next frame, if
// the page is still at its top (a script may have scrolled it).
void TiledDraw::CaptureViewportFrame()
{
    session_.Send(
        "Runtime.evaluate", {{"expression", "window.scrollX === 0 && window.scrollY === 0"}, {"returnByValue", true}},
        [weak = weak_from_this()](const DevToolsReply& reply) {
            const std::shared_ptr<TiledDraw> self = weak.lock();
            if (!self || !self->finished_)
                return;
            self->tileStarted_.start();
            if (self->frames_ && reply.ok && reply.result.value("result").toObject().value("value").toBool())
                self->CaptureFrame(0);
            else
                self->RequestTile(0);
        },
        kFrameDeadlineMs);
}
