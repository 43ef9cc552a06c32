#pragma once

#include "browser/page/frame_pump.h"
#include "browser/page/page_session.h"
#include "browser/page/scrolled_tiles.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One draw of a capture area of the page into a picture. An area taller or
// wider than the engine draws in one piece is drawn in tiles, one after
// another, each put into the picture as it arrives. Between the first tile
// and the last the page's scripts are off: each capture beyond the
// viewport resizes the page's view and back, and a page that ran meanwhile
// (its observers, timers, animation frames) could lay itself out anew
// between two tiles. A draw of tiles beyond the viewport only freezes the
// page as well; one that scrolls through the page keeps it running, as the
// engine would repaint a frozen page's whole viewport for every capture.
class TiledDraw : public std::enable_shared_from_this<TiledDraw> {
public:
    using Finished = std::function<void(const QString& error)>;
    // The first rows rows of the picture are in place.
    using RowsPlaced = std::function<void(int rows)>;

    // Plans the tiles of area (its origin and size in CSS pixels of the
    // page) at deviceScale device pixels per CSS pixel, clipped to target,
    // for a page whose viewport is viewport (CSS pixels) and whose scripts
    // run (pageScripts) or were turned off for it. Only a draw held by a
    // shared_ptr can be started.
    TiledDraw(QImage& target, QRect area, double deviceScale, QSize viewport, bool pageScripts);
    // A page frozen for the draw runs again.
    ~TiledDraw();
    TiledDraw(const TiledDraw&) = delete;
    TiledDraw& operator=(const TiledDraw&) = delete;

    // Asks for the tiles on session. finished runs once, with an empty text
    // when every tile is in place or why the draw failed; a draw dropped by
    // its owner before then ends silently.
    void Start(const PageSession& session, Finished finished);
    // Told as each band of tiles is in place, before finished.
    void OnRowsPlaced(RowsPlaced rowsPlaced) { rowsPlaced_ = std::move(rowsPlaced); }
    // The page draws only the frames it is given by frames: its scrolled
    // tiles are each drawn in a frame of their own, the pump paused.
    void UseFrames(FramePump* frames) { frames_ = frames; }
    // Told once, as soon as the first tile has been asked for.
    void OnFirstTileAsked(std::function<void()> asked) { firstTileAsked_ = std::move(asked); }

    // The time this process has spent waiting for the engine's tiles, from
    // each request to its answer, over every draw: the engine's share of a
    // capture, for benchmarks.
    static qint64 EngineMilliseconds();
    // The time spent putting the tiles into pictures (inflating and
    // converting them), and the time from the start of each draw to its
    // end, over every draw, for benchmarks.
    static qint64 PlacingMilliseconds();
    static qint64 DrawingMilliseconds();

    // How many of the last draw's tiles were drawn scrolled to
    // (scrolled_tiles.h), and each of its tiles as its first row, its rows
    // and the milliseconds from its request to its picture, for benchmarks.
    static int LastScrolledTiles();
    struct TileTime {
        int row;
        int rows;
        qint64 ms;
    };
    static const std::vector<TileTime>& LastTileTimes();

private:
    void PlanScrolledTiles();
    void RequestTile(size_t index);
    void ScrollToTile(size_t index, double y);
    void CaptureTile(size_t index, bool beyondViewport);
    void CaptureFrame(size_t index, bool again = false);
    void CaptureViewportFrame();
    void PlaceTileFromReply(size_t index, const DevToolsReply& reply);
    void PlaceWaitingTile();
    void RecordTileTime(size_t index);
    void Finish(const QString& error);
    bool MayScroll() const;
    void Freeze();
    void FreezeLifecycle();
    void Thaw();

    QImage& target_;
    QRect area_;
    std::vector<PlannedTile> tiles_;
    QPoint origin_;
    double scale_ = 1.0;
    QSize viewport_;
    PageSession session_;
    QPointer<FramePump> frames_;
    Finished finished_;
    RowsPlaced rowsPlaced_;
    std::function<void()> firstTileAsked_;
    QElapsedTimer requested_;
    QElapsedTimer drawing_;
    bool pageScripts_ = true;
    bool frozen_ = false;
    // Frozen through the page's lifecycle too (FreezeLifecycle).
    bool lifecycleFrozen_ = false;
    // The page's fixed elements are hidden, its sticky ones at rest, for
    // scrolled tiles.
    bool hidden_ = false;
    // The first tile is the viewport of the page at its top, as it shows it.
    bool firstScreenShown_ = false;
    // From a tile's request to its picture.
    QElapsedTimer tileStarted_;
    // A tile drawn and not yet put in place (PlaceWaitingTile).
    struct WaitingTile {
        size_t index = 0;
        QByteArray png;
    };
    std::optional<WaitingTile> waiting_;
};
