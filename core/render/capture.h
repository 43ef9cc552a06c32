#pragma once

#include "base/capture_job.h"
#include "render/capture_geometry.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

#include "output/picture_stream.h"

// One capture, from its start to its hand-over: its job, what it decided
// once (whether the page's file is written while the page is drawn), its
// geometry once the page is measured, and the picture and file being made.
// Whatever is still on its way to a capture (the end of a draw, a picture
// held back for room, the hand-over through the event loop) is bound to this
// object and goes with it: a capture that is no longer current is simply no
// longer there.
class TCapture final : public QObject {
public:
    explicit TCapture(const TCaptureJob& job);
    ~TCapture() override;

    const TCaptureJob job;
    // The output stage's only use of the page as drawn is its file, in a
    // format written top-down.
    const bool writesWhileDrawn;

    std::optional<TCaptureGeometry> geometry;
    // The smallest side the picture may have: the program's rule for a page;
    // any non-empty element is captured, however small.
    int smallestSide = 1;
    // Counts the pictures asked for, so that a picture held back for room
    // is drawn only if no later completion has asked for another.
    int pictureRequests = 0;
    // The control's picture while it is drawn.
    QImage drawn;
    // The page's file, written while the page is drawn; it reads drawn's
    // memory, so it is declared after it and dropped before it is freed.
    std::unique_ptr<PictureStream> stream;
};
