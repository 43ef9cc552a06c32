#pragma once

#include <QImage>
#include <QString>

#include <optional>

#include "base/byte_sink.h"
#include "base/capture_error.h"
#include "base/result.h"
#include "base/stop_request.h"
#include "encoders/reference_display.h"
#include "encoders/rows_ahead.h"

// Which picture is written; it chooses the text of an unsupported extension.
enum class PictureRole { FullImage, Thumbnail };

// The quality of the lossy formats (JPEG, WebP), 1 to 100.
inline constexpr int kDefaultImageQuality = 90;

// Writes the picture to path in the format its extension names, or fails:
// TFailureKind::UnsupportedExtension when the extension names no format we
// write (no file is created; front ends treat it apart from other write
// failures), TFailureKind::Write with the platform's text naming the file and
// the reason (a picture without pixels is refused the same way, and the file
// is left as it was), TFailureKind::Stopped when a stop was requested.
Result<void> WriteImageFile(const QImage& picture, const QString& path, PictureRole role,
                            int quality = kDefaultImageQuality);

// The formats the writer knows, in the order their keys are compared.
enum class ImageFileFormat { Bmp, Jpeg, Png, Gif, Wmf, Emf, Webp };

// The path's extension as the writer sees it: from the last '.' (when no '\',
// '/' or ':' follows it) to the end, cut to its first four characters; empty
// when there is none.
QString ExtensionKey(const QString& path);

// The format a key names (".bmp", ".jpg", ".png", ".gif", ".wmf", ".emf",
// ".web" for WebP, ASCII letters compared without case), or nothing.
std::optional<ImageFileFormat> FormatOfExtensionKey(const QString& key);

// Whether the format loses detail, so that a quality applies to it.
bool IsLossy(ImageFileFormat format);

// Whether the format's encoder reads the picture from its top row down, so
// its file can be written while the rows below are still being drawn.
bool WritesTopDown(ImageFileFormat format);

// The file's bytes in the format, to sink. rows is only for a format that
// writes top-down; null when the picture is complete.
void EncodeImage(const QImage& picture, ImageFileFormat format, ByteSink& sink, RowsAhead* rows,
                 int quality = kDefaultImageQuality);
// The same with the display a metafile is recorded against, for a caller
// off the user-interface thread, where the screen cannot be asked.
void EncodeImage(const QImage& picture, ImageFileFormat format, ByteSink& sink, RowsAhead* rows,
                 const TReferenceDisplay& display, int quality = kDefaultImageQuality);

// The checks WriteImageFile makes before it writes anything: the format the
// path names, or the failure it fails with for an extension that names
// none, a picture without pixels or one larger than its format holds.
Result<ImageFileFormat> CheckedImageFileFormat(const QImage& picture, const QString& path, PictureRole role);

// What a write that raised amounts to, with the kinds WriteImageFile fails
// with (a stop, an unsupported extension, any other failure to write).
template <typename Write>
Result<void> CaughtWrite(Write&& write)
{
    try {
        write();
        return {};
    } catch (const StoppedError& error) {
        return Result<void>::Failed(error.text(), TFailureKind::Stopped);
    } catch (const CaptureError& error) {
        return Result<void>::Failed(error.text(), TFailureKind::Write);
    }
}
