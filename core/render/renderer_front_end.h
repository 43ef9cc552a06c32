#pragma once

#include "base/capture_failure.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "browser/browser_control.h"

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "output/picture_stream.h"

// What a capture hands over once its picture is ready, from the event loop
// (never on the stack of the engine's messages): the picture in the
// PageBitmap, its file when it was written while the page was drawn (all its
// rows written; null when it was not), and a hold on the control's events.
// The front end keeps the hold while its output stage runs, so that nothing
// more of the page reaches it before the stage has ended.
struct TPictureHandOver {
    const TCaptureJob& job;
    PageBitmap& pageBitmap;
    std::unique_ptr<PictureStream> written;
    TEventHold events;
    // Lines the front end shows beside the picture (a page that did not settle).
    QStringList notices;
    // Why part of the capture area is not in the picture; empty when all of
    // it was painted.
    QString gaps;
};

// Where the page renderer hands its outcome: the picture, or a failure of a
// kind. What a failure shows and whether the capture ends with it is the
// program's matter (a failing frame, for one, need not end a capture).
class TRendererFrontEnd {
public:
    virtual ~TRendererFrontEnd() = default;

    // The hand-over: the picture is in the PageBitmap, for the output stage.
    virtual void PictureReady(TPictureHandOver handOver) = 0;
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
};
