#pragma once

#include "base/capture_failure.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"

#include <QtGlobal>

#include <functional>
#include <memory>

#include "output/picture_stream.h"

// Where the page renderer hands its outcome: the picture, or a failure of a
// kind. What a failure shows and whether the capture ends with it is the
// program's matter (a failing frame, for one, need not end a capture).
class TRendererFrontEnd {
public:
    virtual ~TRendererFrontEnd() = default;

    // The hand-over: the picture is in the PageBitmap, for the output stage.
    virtual void PictureReady(const TCaptureJob& job, PageBitmap& pageBitmap) = 0;
    virtual void CaptureFailed(const TCaptureFailure& failure) = 0;

    // The page's picture of bytes is about to be made. A program that runs
    // several pages at once may hold it back until their pictures leave room
    // for it: it then returns true and calls resume later, from the event
    // loop (never after the run has ended). False: make it now.
    virtual bool HoldForRoom(qint64 bytes, std::function<void()> resume)
    {
        (void)bytes, (void)resume;
        return false;
    }

    // The page's picture is about to be drawn, and it will be handed over as
    // it is drawn: a program that writes it to a file and nothing else may
    // start writing it now, the rows as they are drawn. Null: not now.
    virtual std::unique_ptr<PictureStream> StreamPicture(const TCaptureJob& job, const QImage& picture)
    {
        (void)job, (void)picture;
        return nullptr;
    }
};
