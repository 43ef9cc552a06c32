#include "output/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include "base/capture_error.h"
#include "base/display.h"

namespace {

// A fixed program path: neither PATH nor any input chooses what runs.
const char* const kXclip = "/usr/bin/xclip";
constexpr int kStartMillis = 5000;
constexpr int kFeedMillis = 20000;

[[noreturn]] void CannotOpen()
{
    throw CaptureError(QStringLiteral("Cannot open clipboard"));
}

// Ends xclip on every path where it has not finished by itself. Once it has
// finished, the copy it left in the background serves the clipboard.
class XclipProcess {
public:
    ~XclipProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    QProcess& operator*() { return process_; }
    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

void RefuseEmpty(const PageBitmap& page)
{
    if (page.isNull())
        throw CaptureError(QStringLiteral("Cannot copy an empty picture to the clipboard"));
}

QByteArray EncodePng(const PageBitmap& page)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A true-colour page is written as it is, without a copy of the whole page.
    const bool ok = page.format() == kTrueColorPageFormat
                        ? page.save(&buffer, "PNG")
                        : page.convertToFormat(kThumbBitmapFormat).save(&buffer, "PNG");
    if (!ok)
        CannotOpen();
    return png;
}

// The application's own clipboard: Qt answers every paste from the event
// loop for as long as the program runs. The picture is shared, not copied,
// and is converted only for a program that asks for it.
void OfferFromThisProgram(const PageBitmap& page)
{
    if (!GraphicalDisplayReachable())
        CannotOpen();
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        CannotOpen();
    RefuseEmpty(page);
    clipboard->setImage(page, QClipboard::Clipboard);
}

void HandOverToXclip(const PageBitmap& page)
{
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        CannotOpen();
    RefuseEmpty(page);
    const QByteArray png = EncodePng(page);

    XclipProcess xclip;
    // The background copy must not hold pipes of ours open.
    xclip->setStandardOutputFile(QProcess::nullDevice());
    xclip->setStandardErrorFile(QProcess::nullDevice());
    xclip->start(QString::fromLatin1(kXclip),
                 {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  QStringLiteral("image/png"), QStringLiteral("-i")});
    if (!xclip->waitForStarted(kStartMillis))
        CannotOpen();
    xclip->write(png);
    xclip->closeWriteChannel();
    // xclip reads everything, takes the clipboard, then leaves a copy of
    // itself in the background and exits.
    if (!xclip->waitForFinished(kFeedMillis))
        CannotOpen();
    if (xclip->exitStatus() != QProcess::NormalExit || xclip->exitCode() != 0)
        CannotOpen();
}

}  // namespace

void CopyPageBitmapToClipboard(const PageBitmap& page, ClipboardKeeper keeper)
{
    if (keeper == ClipboardKeeper::ThisProgram)
        OfferFromThisProgram(page);
    else
        HandOverToXclip(page);
}
