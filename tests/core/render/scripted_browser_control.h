#pragma once

#include "browser/browser_control.h"
#include "base/capture_error.h"

#include <QColor>
#include <QCoreApplication>
#include <QPainter>
#include <QStringList>

#include <optional>

// A browser control the test plays. It notes the operations called on it,
// in order; the test gives it the document a page would have, sends its
// events and ends its draws, with nothing running in between.
class ScriptedBrowserControl final : public TBrowserControl {
public:
    static inline const TBrowserFrame kPage{QStringLiteral("page")};
    static inline const TBrowserFrame kFrame{QStringLiteral("frame")};

    void Navigate2(const PageRequest& request) override
    {
        if (navigateFailure)
            throw CaptureError(*navigateFailure);
        calls << "Navigate2 " + request.Address;
        address_ = request.Address;
        document.reset();
    }
    void Stop() override { calls << "Stop"; }
    const TBrowserDocument* Document() const override { return document ? &*document : nullptr; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height) override
    {
        width_ = width;
        height_ = height;
        calls << QStringLiteral("SetSize %1x%2").arg(width).arg(height);
    }
    bool IsTopLevel(const TBrowserFrame& frame) const override { return frame.Id == kPage.Id; }
    void DrawArea(QImage& target, QRect area, DrawCompletion done) override
    {
        calls << (area.topLeft().isNull() ? QStringLiteral("Draw %1x%2").arg(area.width()).arg(area.height())
                                          : QStringLiteral("Draw %1x%2 at %3,%4")
                                                .arg(area.width())
                                                .arg(area.height())
                                                .arg(area.x())
                                                .arg(area.y()));
        target_ = &target;
        done_ = std::move(done);
    }

    // The page's document, measured, and its top-level completion.
    void CompletePage(int width, int height, const QString& readyState = QStringLiteral("complete"))
    {
        document = TBrowserDocument::Measured(TBrowserElement{width, height}, TBrowserElement{width, height},
                                              readyState);
        emit DocumentComplete(kPage, address_);
    }
    void CompleteFrame() { emit DocumentComplete(kFrame, address_ + "/frame"); }
    void FailNavigation(const TBrowserFrame& frame, int status) { emit NavigateError(frame, address_, status); }

    bool Drawing() const { return bool(done_); }
    // Ends the draw: the control's size filled with colour, or the error.
    void FinishDraw(QColor colour = Qt::blue, const std::optional<QString>& error = std::nullopt)
    {
        if (!error) {
            QPainter painter(target_);
            painter.fillRect(target_->rect(), colour);
        }
        const DrawCompletion done = std::move(done_);
        done_ = nullptr;
        done(error ? Result<void>::Failed(*error) : Result<void>());
        // The capture goes on from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Takes the draw's end away, to be run later (as a late reply would).
    DrawCompletion TakeDraw()
    {
        DrawCompletion done = std::move(done_);
        done_ = nullptr;
        return done;
    }

    QStringList calls;
    std::optional<TBrowserDocument> document;
    std::optional<QString> navigateFailure;

private:
    int width_ = 5;
    int height_ = 5;
    QString address_;
    QImage* target_ = nullptr;
    DrawCompletion done_;
};
