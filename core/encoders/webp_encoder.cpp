/*
 * Copies a picture into libwebp's ARGB buffer and has libwebp encode it straight to the sink.
 * While it encodes, libwebp calls back into WriteToSink with finished bytes and into KeepGoing to
 * learn whether to go on; either ends the encoding by returning 0. EncodeWebp then sorts out the
 * cause: a sink's exception first, then a stop request, then libwebp's own error. An empty picture
 * writes nothing and raises nothing.
 */
#include "encoders/webp_encoder.h"

#include <exception>

#include <webp/encode.h>

#include "base/capture_error.h"
#include "base/stop_request.h"
#include "encoders/picture_pixels.h"

namespace {

// Owns libwebp's picture buffers on every path.
class WebpPicture {
public:
    WebpPicture() { WebPPictureInit(&picture_); }
    ~WebpPicture() { WebPPictureFree(&picture_); }
    // A copy would point to the same buffers and free them a second time.
    WebpPicture(const WebpPicture&) = delete;
    WebpPicture& operator=(const WebpPicture&) = delete;
    WebPPicture* operator->() { return &picture_; }
    WebPPicture* get() { return &picture_; }

private:
    WebPPicture picture_{};
};

// A sink's failure cannot pass through libwebp's C frames: it is kept here,
// the encoding told to stop, and raised again.
struct SinkWriter {
    ByteSink* sink;
    std::exception_ptr failure;
};

int WriteToSink(const std::uint8_t* data, std::size_t size, const WebPPicture* picture)
{
    auto* writer = static_cast<SinkWriter*>(picture->custom_ptr);
    try {
        writer->sink->Write(data, size);
        return 1;
    } catch (...) {
        writer->failure = std::current_exception();
        return 0;
    }
}

int KeepGoing(int, const WebPPicture*)
{
    return StopRequested() ? 0 : 1;
}

// One row as libwebp's 0xAARRGGBB words.
void FillRow(const QImage& picture, int y, std::uint32_t* out)
{
    const int width = picture.width();
    switch (picture.format()) {
    case QImage::Format_RGB16: {
        // The whole 16-bit pixel is the index, and the word goes out as it stands, so its alpha
        // must already be in the table.
        const std::uint32_t* widen = Rgb16ToRgb32().data();
        const auto* src = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = widen[src[x]];
        break;
    }
    // Bytes 12 34 56 (hex) become 0xFF123456.
    case QImage::Format_RGB888: {
        const std::uint8_t* src = picture.constScanLine(y);
        for (int x = 0; x < width; ++x, src += 3)
            out[x] = 0xFF000000u | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2];
        break;
    }
    // The stored alpha moves from last byte to top byte: 12 34 56 80 (hex) becomes 0x80123456.
    case QImage::Format_RGBA8888: {
        const std::uint8_t* src = picture.constScanLine(y);
        for (int x = 0; x < width; ++x, src += 4)
            out[x] = std::uint32_t(src[3]) << 24 | std::uint32_t(src[0]) << 16 | std::uint32_t(src[1]) << 8 | src[2];
        break;
    }
    // Whatever arrives here is read as 32-bit words with red above green above blue; the OR makes
    // each pixel opaque.
    default: {
        const auto* src = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = 0xFF000000u | src[x];
        break;
    }
    }
}

QString ReasonOf(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("WebP: out of memory");
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return QStringLiteral("WebP: the picture is too large");
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return QStringLiteral("WebP: the file would be too large");
    default:
        return QStringLiteral("WebP: the encoder failed (error %1)").arg(int(error));
    }
}

}  // namespace

void EncodeWebp(const QImage& source, ByteSink& sink, int quality)
{
    if (IsEmptyPicture(source))
        return;
    // Refused before the conversion and libwebp's allocation, so an oversized picture costs
    // neither.
    if (source.width() > kWebpMostPixels || source.height() > kWebpMostPixels)
        throw CaptureError(QStringLiteral("WebP holds at most %1 pixels in either direction; the picture is %2 x %3")
                               .arg(kWebpMostPixels)
                               .arg(source.width())
                               .arg(source.height()));
    // These are the formats FillRow has a case for, plus RGB32, which its default branch reads. A
    // format added here needs a matching branch there.
    const bool direct = source.format() == QImage::Format_RGB16 || source.format() == QImage::Format_RGB888
                        || source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_RGBA8888;
    const QImage picture = direct ? source : InEncoderFormat(source);

    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw CaptureError(QStringLiteral("WebP: the encoder library does not match"));
    config.quality = static_cast<float>(quality);
    WebpPicture webp;
    // Set before WebPPictureAlloc, which allocates argb only when this is on and YUV planes
    // otherwise.
    webp->use_argb = 1;
    webp->width = picture.width();
    webp->height = picture.height();
    if (!WebPPictureAlloc(webp.get()))
        throw CaptureError(ReasonOf(VP8_ENC_ERROR_OUT_OF_MEMORY));
    // argb_stride counts pixels, not bytes, so it is added to the word pointer directly.
    for (int y = 0; y < picture.height(); ++y)
        FillRow(picture, y, webp->argb + static_cast<std::ptrdiff_t>(y) * webp->argb_stride);
    // libwebp holds only a pointer to this, so it must live until WebPEncode returns.
    SinkWriter writer{&sink, {}};
    webp->writer = WriteToSink;
    webp->custom_ptr = &writer;
    webp->progress_hook = KeepGoing;
    if (!WebPEncode(&config, webp.get())) {
        // Checked before error_code, which would say only that writing failed and lose the sink's
        // own reason.
        if (writer.failure)
            std::rethrow_exception(writer.failure);
        ThrowIfStopRequested();
        throw CaptureError(ReasonOf(webp->error_code));
    }
}
