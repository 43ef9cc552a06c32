#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "output/output_stage.h"
#include "render/renderer_front_end.h"

class PageRenderer;

// The name of a failure's kind, as the recorded calls show it.
QString FailureKindName(TFailureKind kind);

// A program as the page renderer and the output stage see it, the desktop
// window or the command-line run: it notes every call of either in one list,
// in order, and answers as that program would. The renderer is handed the
// object itself, the output stage Output().
class RecordingFrontEnd : public TRendererFrontEnd {
public:
    enum class Program { Desktop, CommandLine };
    explicit RecordingFrontEnd(Program program = Program::Desktop) : program_(program) {}

    // The renderer's side: "PictureReady", or "<kind>: <text>" for a
    // failure ("Navigation: <url> <status>").
    void PictureReady(TPictureHandOver handOver) override;
    void CaptureFailed(const TCaptureFailure& failure) override;

    // True once the renderer has told an outcome.
    bool Ended() const;

    // The output stage's side. Its calls carry the number of live thumbnails
    // at that moment ("leave [thumbnails: 0]"); its date stamp marks the top
    // ten rows of the page green, so it shows where it went.
    OutputFrontEnd& Output();

    QStringList calls;

    // What the renderer's side keeps.
    const PageRenderer* renderer = nullptr;
    bool outputCancelled = false;  // the renderer's cancel flag at the hand-over
    PageBitmap handedOver;

    // What the output stage's side answers.
    bool cancel = false;
    std::optional<QString> percentError;  // desktop: the percent text does not convert

private:
    class OutputSide : public OutputFrontEnd {
    public:
        RecordingFrontEnd* owner = nullptr;

        bool CancelRequested() const override;
        void DrawDateStamp(PageBitmap& page) override;
        double ThumbPercent(const TCaptureJob& job) override;
        int PrinterIndex(const TCaptureJob& job) const override;
        ClipboardKeeper Clipboard() const override;
        bool ShowInformation(const QString& text) override;
        void LeaveOutputStage() noexcept override;
    };

    Program program_;
    OutputSide output_;
};
