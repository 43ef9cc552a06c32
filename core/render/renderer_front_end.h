#pragma once

#include "base/capture_job.h"
#include "base/page_bitmap.h"

#include <QString>

#include <functional>

// What the page renderer asks of the program it runs in. The desktop window
// and the command-line run each implement the parts that concern them; the
// renderer calls only those of its own kind (TRendererKind).
class TRendererFrontEnd {
public:
    virtual ~TRendererFrontEnd() = default;

    // Both programs.
    // A modal error message of the program's own (caption "Error", one OK).
    virtual void ShowErrorMessage(const QString& text) = 0;
    // A NavigateError of the page or one of its frames.
    virtual void ReportNavigateError(const QString& url, int statusCode) = 0;
    // An error left a handler of the renderer (a failed read of the document,
    // a picture that cannot be made, a failure in the output stage), or the
    // engine itself failed while the page loaded: the program's default
    // error box, then whatever the program does next.
    virtual void HandlerFailed(const QString& text) = 0;
    // The hand-over: the output stage with the job and the filled PageBitmap.
    virtual void RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap) = 0;
    // A completion ended without a picture and without a message (no
    // document or body yet, or, in the desktop program, not yet complete).
    virtual void CompletionEndedQuietly() {}

    // Desktop program.
    virtual void DisablePanel() {}
    // RadioButtonFull is checked.
    virtual bool FullPageChecked() const { return false; }
    // Status text emptied, cursor normal, panel and "Save Image" enabled,
    // "Cancel" disabled, progress bar hidden.
    virtual void ReturnToIdle() {}
    // Status text emptied and the normal cursor, before the output stage.
    virtual void ClearStatusAndCursor() {}

    // Command-line program.
    // The page's picture of bytes is about to be made. A program that runs
    // several pages at once may hold it back until their pictures leave room
    // for it: it then returns true and calls resume later, from the event
    // loop (never after the run has ended). False: make it now.
    virtual bool HoldForRoom(qint64 bytes, std::function<void()> resume)
    {
        (void)bytes, (void)resume;
        return false;
    }
    virtual void StopTimeLimit() {}
    virtual void ShowMessageImage(const QString& text) { (void)text; }
    virtual void EndRun() {}
};
