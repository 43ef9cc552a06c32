#include "output/image_writer.h"

#include <array>

#include "base/ascii_case.h"
#include "base/atomic_file_writer.h"
#include "encoders/bmp_encoder.h"
#include "encoders/gif_encoder.h"
#include "encoders/jpeg_encoder.h"
#include "encoders/metafile_encoder.h"
#include "encoders/png_encoder.h"

namespace {

QByteArray Encode(const QImage& picture, ImageFileFormat format)
{
    switch (format) {
    case ImageFileFormat::Bmp: return EncodeBmp(picture);
    case ImageFileFormat::Jpeg: return EncodeJpeg(picture);
    case ImageFileFormat::Png: return EncodePng(picture);
    case ImageFileFormat::Gif: return EncodeGif(picture);
    case ImageFileFormat::Wmf: return EncodeWmf(picture, ReferenceDisplay());
    case ImageFileFormat::Emf: return EncodeEmf(picture, ReferenceDisplay());
    }
    return {};
}

} // namespace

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
    static constexpr std::array<std::pair<QStringView, ImageFileFormat>, 6> kKnown{{
        {u".bmp", ImageFileFormat::Bmp},
        {u".jpg", ImageFileFormat::Jpeg},
        {u".png", ImageFileFormat::Png},
        {u".gif", ImageFileFormat::Gif},
        {u".wmf", ImageFileFormat::Wmf},
        {u".emf", ImageFileFormat::Emf},
    }};
    for (const auto& [known, format] : kKnown) {
        if (SameAsciiText(key, known))
            return format;
    }
    return std::nullopt;
}

void WriteImageFile(const QImage& picture, const QString& path, PictureRole role)
{
    const std::optional<ImageFileFormat> format = FormatOfExtensionKey(ExtensionKey(path));
    if (!format) {
        throw UnsupportedExtensionError(role == PictureRole::Thumbnail
                ? QStringLiteral("Unsupported Thumbnail extention!")
                : QStringLiteral("Unsupported file extention!"));
    }
    // An empty picture is a 0-byte file in every format.
    const QByteArray bytes = picture.isNull() || picture.width() == 0 || picture.height() == 0
            ? QByteArray()
            : Encode(picture, *format);
    WriteFileAtomically(path, bytes);
}
