#pragma once

#include <QImage>
#include <QString>

#include "capture_error.h"

// Which picture is written; it chooses the text of an unsupported extension.
enum class PictureRole { FullImage, Thumbnail };

// Raised when the path's extension names no format we write. Front ends treat
// it apart from other write failures.
class UnsupportedExtensionError : public CaptureError {
public:
    using CaptureError::CaptureError;
};

// Writes the picture to path in the format its extension names. Raises
// UnsupportedExtensionError (no file is created) or CaptureError with the
// platform's text naming the file and the reason.
void WriteImageFile(const QImage& picture, const QString& path, PictureRole role);
