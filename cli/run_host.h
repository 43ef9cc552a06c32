#pragma once

#include <QImage>
#include <QString>

#include <functional>

#include "frontend/message_kind.h"

// Where one run of a page sends what it has to say, and its end. A run on
// its own is the whole process (TProcessRunHost); a page of a list reports
// to the list instead.
class TRunHost {
public:
    virtual ~TRunHost() = default;

    // A box of the run, with its kind and text.
    virtual void ShowMessage(MessageKind kind, const QString& text) = 0;
    // The one line that says why the run failed where no box says it.
    virtual void WriteErrorLine(const QString& text) = 0;
    // The picture the run wrote, every output made, while it is in memory.
    virtual void PictureMade(const QImage& picture) { (void)picture; }
    // The run has ended; called once, as the run's last action.
    virtual void RunEnded(int exitCode) = 0;
    // The page's picture of bytes is about to be made: true when the host
    // holds it back and calls resume once there is room for it.
    virtual bool HoldForRoom(qint64 bytes, std::function<void()> resume)
    {
        (void)bytes, (void)resume;
        return false;
    }
    // The page's picture is drawn, before its output stage.
    virtual void PictureDrawn() {}
};

// A run that is the whole process: boxes where a display is, every message
// on the terminal too, and the end of the run ends the event loop with the
// run's exit code.
class TProcessRunHost final : public TRunHost {
public:
    void ShowMessage(MessageKind kind, const QString& text) override;
    void WriteErrorLine(const QString& text) override;
    void RunEnded(int exitCode) override;
};
