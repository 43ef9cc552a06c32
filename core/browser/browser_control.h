#pragma once

#include "base/page_request.h"
#include "base/result.h"
#include "browser/page/browser_document.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>

// A hold on a control's events: while it lives, the control's events wait
// and are delivered, in their order, once it is released (or dropped). A
// new navigation ends every hold, since its events drop what came before.
class TEventHold {
public:
    TEventHold() = default;
    explicit TEventHold(std::function<void()> release) : release_(std::move(release)) {}
    ~TEventHold() { Release(); }
    TEventHold(TEventHold&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    TEventHold& operator=(TEventHold&& other) noexcept
    {
        if (this != &other) {
            Release();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    TEventHold(const TEventHold&) = delete;
    TEventHold& operator=(const TEventHold&) = delete;

    void Release()
    {
        if (const std::function<void()> release = std::exchange(release_, nullptr))
            release();
    }

private:
    std::function<void()> release_;
};

// Names the frame an event concerns. The top-level test compares it with the
// control's own main frame (IsTopLevel).
struct TBrowserFrame {
    QString Id;
};

// What a page renderer uses of a browser control: the operations it calls
// and the events it hears. The engine never shows dialogs of its own
// (JavaScript dialogs are answered at once), so the control needs no silent
// mode. TWebBrowserActiveX drives a real engine; a
// scripted control can stand in for it where the engine itself is not what
// is being tried.
//
// Every event belongs to the latest navigation: once Navigate2 has been
// called, nothing of an earlier navigation is delivered any more.
class TBrowserControl : public QObject {
    Q_OBJECT
public:
    // Called once a draw has ended: the picture is complete, or why it could
    // not be made.
    using DrawCompletion = std::function<void(const Result<void>& drawn)>;

    using QObject::QObject;
    ~TBrowserControl() override = default;

    // Starts loading the request's address (typed as a user would), with the
    // page prepared as the request asks, and returns at once; the outcome
    // arrives as events. Raises CaptureError when it cannot start.
    virtual void Navigate2(const PageRequest& request) = 0;
    virtual void Stop() = 0;

    // The current top-level document, measured when its loading stopped;
    // null before the first completion of a navigation.
    virtual const TBrowserDocument* Document() const = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetSize(int width, int height) = 0;

    virtual bool IsTopLevel(const TBrowserFrame& frame) const = 0;

    // Paints the page at the control's full size into target (from 0, 0,
    // clipped to target); done runs once the picture is complete or has
    // failed (an engine that ends meanwhile is named by the error text). One
    // draw at a time. A new navigation abandons a draw still running:
    // nothing more is painted into target and done is never called.
    void Draw(QImage& target, DrawCompletion done)
    {
        DrawArea(target, QRect(0, 0, Width(), Height()), std::move(done));
    }
    // As Draw, for an area of the page (origin and size in CSS pixels, in
    // page coordinates, also beyond the control's size), at the request's
    // device scale.
    virtual void DrawArea(QImage& target, QRect area, DrawCompletion done) = 0;
    // What the last draw's picture lacks, as one line for the user (content
    // the page had not loaded when it was drawn); empty when nothing is
    // known to be missing.
    virtual QString LastDrawGaps() const { return {}; }

    // Holds the control's events back until the hold is released: a
    // capture keeps its page's later events away while its picture goes
    // through the output stage. A control whose events never interleave
    // with a capture's end needs no hold.
    virtual TEventHold HoldEvents() { return {}; }

signals:
    // While a draw runs: the first rows rows of its target are painted and
    // will not change any more (told only by a control that draws in parts).
    void RowsDrawn(int rows);
    void DocumentComplete(const TBrowserFrame& pDisp, const QString& URL);
    void NavigateError(const TBrowserFrame& pDisp, const QString& URL, int StatusCode);
    // The engine itself failed while a page loaded (it ended, or stopped
    // answering): no fault of the page, whose own failures come as
    // NavigateError. The text names the engine and the address.
    void EngineFailed(const QString& Text);
    // The request cannot be used as given (a selector the engine cannot
    // read); the page was not loaded.
    void RequestRefused(const QString& Text);
    void NewWindow2();
    void StatusTextChange(const QString& Text);
    void ProgressChange(int Progress, int ProgressMax);
};
