#pragma once

#include <QString>

#include <functional>

#include <memory>

#include "base/capture_failure.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "output/clipboard.h"

class PictureStream;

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
// no later step runs, step 7 does, and the stage returns the failure with its
// kind (UnsupportedExtension, Write, Stopped for a write given up on a stop
// request, Output for every other step); how it is shown is the program's
// matter.

// How the stage ended.
enum class OutputOutcome {
    Cancelled,  // the cancel test stopped it before step 2; nothing was done
    Completed,  // every step the job asks for was done
    Stopped,  // the program ended its run while the success message was open
    Failed,  // a step failed (Failure)
};

struct OutputResult {
    OutputOutcome Outcome = OutputOutcome::Completed;
    TCaptureFailure Failure;  // when Failed

    bool operator==(OutputOutcome outcome) const { return Outcome == outcome; }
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
    // the success message "Site %s was successfully saved as %s.". False
    // when the program's run ended while it was open: the stage stops.
    virtual bool ShowInformation(const QString& text) = 0;

    // Step 7, on every path once the cancel test has let the stage go on,
    // after the thumbnail has been released, also while an error leaves the
    // stage. Desktop: the window returns to idle. Must not throw.
    virtual void LeaveOutputStage() noexcept {}
};

// Whether the stage's only use of the page as drawn is writing it to
// ImageFile (no stamp, thumbnail, crop or print comes first) in a format
// written top-down: the page's file may then be written while the page is
// drawn. Decided once per capture, from the job.
bool WritesPageWhileDrawn(const TCaptureJob& job);

// Runs the output stage on the page (which it may stamp and crop in place).
// written, when given, holds the page's file already encoded from this very
// page (a job that neither stamps, thumbnails, crops nor prints): step 6
// then puts that file in place instead of encoding the page again.
OutputResult RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                            PictureStream* written = nullptr);

// The same stage, its files written on a worker thread: every step but the
// encoding of a file runs on the caller's thread, in the same order, and the
// stage goes on from the event loop once a file is written, so that nothing
// waiting for the event loop (the engine's pipe, other pages) waits for an
// encoder. done is called once, as the stage's last action, from the event
// loop or, when no file is left to write on the worker, before Start
// returns; it may drop
// the stage. A stage dropped before it has ended stops where it is (its
// front end hears nothing more) and leaves no file of its own half written.
class OutputStage final {
public:
    using Done = std::function<void(const OutputResult& result)>;

    OutputStage(const TCaptureJob& job, PageBitmap& pageBitmap, OutputFrontEnd& frontEnd,
                std::unique_ptr<PictureStream> written);
    ~OutputStage();
    OutputStage(const OutputStage&) = delete;
    OutputStage& operator=(const OutputStage&) = delete;

    void Start(Done done);

    class Steps;

private:
    // Before the steps, which point at it.
    std::unique_ptr<PictureStream> written_;
    std::unique_ptr<Steps> steps_;
};
