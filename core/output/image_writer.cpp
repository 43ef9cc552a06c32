#include "output/image_writer.h"

#include <array>

#include "base/ascii_case.h"
#include "base/atomic_file_writer.h"
#include "encoders/bmp_encoder.h"
#include "encoders/gif_encoder.h"
#include "encoders/jpeg_encoder.h"
#include "encoders/metafile_encoder.h"
#include "encoders/png_encoder.h"
#include "encoders/webp_encoder.h"

bool WritesTopDown(ImageFileFormat format)
{
    return format == ImageFileFormat::Jpeg || format == ImageFileFormat::Png || format == ImageFileFormat::Gif;
}

bool IsLossy(ImageFileFormat format)
{
    return format == ImageFileFormat::Jpeg || format == ImageFileFormat::Webp;
}

void EncodeImage(const QImage& picture, ImageFileFormat format, ByteSink& sink, RowsAhead* rows, int quality)
{
    const bool metafile = format == ImageFileFormat::Wmf || format == ImageFileFormat::Emf;
    EncodeImage(picture, format, sink, rows, metafile ? ReferenceDisplay() : TReferenceDisplay(), quality);
}

void EncodeImage(const QImage& picture, ImageFileFormat format, ByteSink& sink, RowsAhead* rows,
                 const TReferenceDisplay& display, int quality)
{
    switch (format) {
    case ImageFileFormat::Bmp:
        return EncodeBmp(picture, sink);
    case ImageFileFormat::Jpeg:
        return EncodeJpeg(picture, sink, rows, quality);
    case ImageFileFormat::Png:
        return EncodePng(picture, sink, rows);
    case ImageFileFormat::Gif:
        return EncodeGif(picture, sink, rows);
    case ImageFileFormat::Wmf:
        return EncodeWmf(picture, display, sink);
    case ImageFileFormat::Emf:
        return EncodeEmf(picture, display, sink);
    case ImageFileFormat::Webp:
        return EncodeWebp(picture, sink, quality);
    }
}

QString ExtensionKey(const QString& path)
{
    // '/' separates folders here as '\' does on Windows, so a dot in a
    // folder's name never starts an extension.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u'.')
            return path.mid(i, 4);
        if (c == u'\\' || c == u'/' || c == u':')
            break;
    }
    return {};
}

std::optional<ImageFileFormat> FormatOfExtensionKey(const QString& key)
{
    static constexpr std::array<std::pair<QStringView, ImageFileFormat>, 7> kKnown{{
        {u".bmp", ImageFileFormat::Bmp},
        {u".jpg", ImageFileFormat::Jpeg},
        {u".png", ImageFileFormat::Png},
        {u".gif", ImageFileFormat::Gif},
        {u".wmf", ImageFileFormat::Wmf},
        {u".emf", ImageFileFormat::Emf},
        {u".web", ImageFileFormat::Webp},
    }};
    for (const auto& [known, format] : kKnown) {
        if (SameAsciiText(key, known))
            return format;
    }
    return std::nullopt;
}

Result<ImageFileFormat> CheckedImageFileFormat(const QImage& picture, const QString& path, PictureRole role)
{
    using Checked = Result<ImageFileFormat>;
    const std::optional<ImageFileFormat> format = FormatOfExtensionKey(ExtensionKey(path));
    if (!format)
        return Checked::Failed(role == PictureRole::Thumbnail ? QStringLiteral("Unsupported Thumbnail extention!")
                                                              : QStringLiteral("Unsupported file extention!"),
                               TFailureKind::UnsupportedExtension);
    // An empty file in place of a picture would replace a good file with
    // nothing while the run reports success.
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return Checked::Failed(QStringLiteral("Cannot write file \"%1\". The picture has no pixels").arg(path),
                               TFailureKind::Write);
    // Refused before a file is made: an encoder that fails later would leave
    // nothing, but the reason is known now.
    if (*format == ImageFileFormat::Webp && (picture.width() > kWebpMostPixels || picture.height() > kWebpMostPixels))
        return Checked::Failed(QStringLiteral("Cannot write file \"%1\". A WebP picture holds at most %2 pixels in "
                                              "either direction; this one is %3 x %4")
                                   .arg(path)
                                   .arg(kWebpMostPixels)
                                   .arg(picture.width())
                                   .arg(picture.height()),
                               TFailureKind::Write);
    return *format;
}

Result<void> WriteImageFile(const QImage& picture, const QString& path, PictureRole role, int quality)
{
    Result<ImageFileFormat> format = CheckedImageFileFormat(picture, path, role);
    if (!format)
        return Result<void>::Failed(format.FailureText(), format.FailureKind());
    // The encoder writes the file as it goes, so no picture is ever held a
    // second time as its file's bytes; the target is replaced only once the
    // whole file is written.
    return CaughtWrite([&] {
        AtomicFileWriter file(path);
        EncodeImage(picture, format.Value(), file, nullptr, quality);
        file.Commit();
    });
}
