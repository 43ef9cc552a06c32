#include "image_writer.h"

// Stand-in until the encoders land: every write fails cleanly, creating nothing.
void WriteImageFile(const QImage&, const QString&, PictureRole role)
{
    throw UnsupportedExtensionError(role == PictureRole::Thumbnail
            ? QStringLiteral("Unsupported Thumbnail extention!")
            : QStringLiteral("Unsupported file extention!"));
}
