#pragma once

#include "render/page_renderer.h"
#include "render/renderer_front_end.h"

#include <QStringList>

// A front end that notes every call of the renderer, in order, and keeps
// what the output stage was handed.
class RecordingFrontEnd : public TRendererFrontEnd {
public:
    void ShowErrorMessage(const QString& text) override { calls << "ShowErrorMessage: " + text; }
    void ReportNavigateError(const QString& url, int statusCode) override
    {
        calls << QStringLiteral("ReportNavigateError: %1 %2").arg(url).arg(statusCode);
    }
    void HandlerFailed(const QString& text) override { calls << "HandlerFailed: " + text; }
    void RunOutputStage(const TCaptureJob& job, PageBitmap& pageBitmap) override
    {
        (void)job;
        calls << "RunOutputStage";
        outputCancelled = renderer && renderer->CancelRequested();
        handedOver = pageBitmap;
    }
    void CompletionEndedQuietly() override { calls << "CompletionEndedQuietly"; }
    void DisablePanel() override { calls << "DisablePanel"; }
    bool FullPageChecked() const override { return fullPage; }
    void ReturnToIdle() override { calls << "ReturnToIdle"; }
    void ClearStatusAndCursor() override { calls << "ClearStatusAndCursor"; }
    void StopTimeLimit() override { calls << "StopTimeLimit"; }
    void ShowMessageImage(const QString& text) override { calls << "ShowMessageImage: " + text; }
    void EndRun() override { calls << "EndRun"; }

    // True once the renderer has reached an end: output, a failed size check,
    // an error, or a navigation error.
    bool Ended() const
    {
        for (const QString& call : calls)
            if (call == "RunOutputStage" || call == "EndRun" || call == "ReturnToIdle" || call.startsWith("HandlerFailed")
                || call.startsWith("ReportNavigateError"))
                return true;
        return false;
    }

    QStringList calls;
    bool fullPage = true;
    const PageRenderer* renderer = nullptr;
    bool outputCancelled = false;
    PageBitmap handedOver;
};
