#pragma once

#include <QString>

#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "output/clipboard.h"

// The output stage: turns the captured page into everything the job asks
// for, in one fixed order:
//
//   1. cancel test (front end)            5. print the page
//   2. date stamp (front end)             6. write the page to ImageFile,
//   3. thumbnail: size, half-tone            then clipboard, then open the
//      stretch of the uncropped page,        file or show the success message
//      crop, write to ThumbFile           7. end: the thumbnail is released,
//   4. crop of the page                      then LeaveOutputStage()
//
// Steps 6.x run only with SaveAsImage. A failure ends the stage at its step:
// no later step runs, step 7 does.
//
// Writer failures (the thumbnail's and the page's WriteImageFile):
//   - unsupported extension: handed to the front end's ShowMessageImage();
//     when it takes the error over (the command line's message image), the
//     stage stops and returns Stopped; otherwise the error leaves the stage;
//   - any other write failure: with SuppressErrors the stage stops silently
//     (Stopped); without it the error leaves the stage.
// Every other failure (thumbnail size or memory, printing, clipboard, the
// front end's own steps) leaves the stage as an exception, CaptureError for
// the failures the core knows, after step 7 has run.

// How the stage ended when it returned.
enum class OutputOutcome {
    Cancelled,  // the cancel test stopped it before step 2; nothing was done
    Completed,  // every step the job asks for was done
    Stopped,    // a writer failure ended it quietly (see above)
};

// What the stage asks of the program that runs it. Each program overrides
// only its own pieces; the defaults are what a program without that piece
// does.
class OutputFrontEnd {
public:
    virtual ~OutputFrontEnd() = default;

    // Desktop: the user's cancel stands; the stage then does nothing at all,
    // not even step 7.
    virtual bool CancelRequested() const { return false; }

    // Command line: draws the date and time stamp onto the page. Called first,
    // only when the job's StampFormat is not empty.
    virtual void DrawDateStamp(PageBitmap& page) { (void)page; }

    // The thumbnail percentage at the moment the thumbnail is made. Desktop:
    // converted from the window's text, raising the conversion's error.
    virtual double ThumbPercent(const TCaptureJob& job) { return job.ThumbPercent; }

    // The text of an unsupported extension. Command line: paints it into the
    // message image, which runs its own output stage and ends the run, and
    // returns true. Default (desktop): false, and the error leaves the stage,
    // to be shown in the error box once the window is idle. The thumbnail is
    // released before this is called.
    virtual bool ShowMessageImage(const QString& text)
    {
        (void)text;
        return false;
    }

    // The printer to print on: an index into PrinterNames(), -1 the default
    // printer. Desktop: the job's PrinterIndex; the command line overrides
    // with -1.
    virtual int PrinterIndex(const TCaptureJob& job) const { return job.PrinterIndex; }

    // The screen's logical pixels per inch, the reference of print scaling.
    // Default: the primary screen's, rounded; 96 without a screen.
    virtual int ScreenPixelsPerInch() const;

    // Who keeps the copied picture on the clipboard. Default: this program,
    // which serves it while it runs, without waiting for anything. A program
    // that ends right after the copy hands it to a helper process instead.
    virtual ClipboardKeeper Clipboard() const { return ClipboardKeeper::ThisProgram; }

    // An information box (caption "Information", OK) that waits for the user:
    // the success message "Site %s was successfully saved as %s.".
    virtual void ShowInformation(const QString& text) = 0;

    // Step 7, on every path once the cancel test has let the stage go on,
    // after the thumbnail has been released, also while an error leaves the
    // stage. Desktop: the window returns to idle. Must not throw.
    virtual void LeaveOutputStage() noexcept {}
};

// Runs the output stage on the page (which it may stamp and crop in place).
OutputOutcome RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd);
