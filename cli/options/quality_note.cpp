/*
 * Composes the warning for a quality setting that no written file can use, judging each file by
 * its path.
 */
#include "options/quality_note.h"

#include "output/image_writer.h"

QString QualityNote(const TCaptureJob& job)
{
    if (!job.ImageQuality)
        return {};
    const auto lossy = [](const QString& path) {
        const std::optional<ImageFileFormat> format = FormatOfExtensionKey(ExtensionKey(path));
        return format && IsLossy(*format);
    };
    // The thumbnail's path counts only when a thumbnail is made.
    if (lossy(job.ImageFile) || (job.CreateThumb && lossy(job.ThumbFile)))
        return {};
    return QStringLiteral("The quality \"/q\" applies to JPEG and WebP files only; it is ignored for \"%1\".")
        .arg(job.ImageFile);
}
