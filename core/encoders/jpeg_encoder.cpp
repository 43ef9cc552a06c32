#include "encoders/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "base/capture_error.h"
#include "encoders/picture_pixels.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void Silently(j_common_ptr, int) {}

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

// All state that must survive a longjmp lives with the caller; this frame
// holds no object with a destructor, so jumping back out of libjpeg skips
// nothing.
bool Compress(jpeg_compress_struct& info, ErrorManager& errors, const QImage& picture,
        std::uint8_t* rowBuffer, unsigned char** out, unsigned long* outSize)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    const bool is16 = picture.format() == QImage::Format_RGB16;
#ifdef JCS_EXTENSIONS
    // Rows go in as Format_RGB32 lies in memory (a 5-6-5 row widened by one
    // table look-up a pixel); libjpeg reads the colour bytes and skips the
    // fourth.
    info.input_components = 4;
    info.in_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
#else
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
#endif
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&info, TRUE);
    const std::uint32_t* widen = Rgb16ToRgb32().data();
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        JSAMPROW row;
#ifdef JCS_EXTENSIONS
        if (is16) {
            const auto* src = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
            auto* dst = reinterpret_cast<std::uint32_t*>(rowBuffer);
            for (int x = 0, width = picture.width(); x < width; ++x)
                dst[x] = widen[src[x]];
            row = rowBuffer;
        } else {
            row = const_cast<JSAMPROW>(picture.constScanLine(y));
        }
#else
        (void)is16, (void)widen;
        RowToRgb888(picture, y, rowBuffer);
        row = rowBuffer;
#endif
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage& source)
{
    if (IsEmptyPicture(source))
        return {};
    const QImage picture = InEncoderFormat(source);
    // Room for a row of 4-byte pixels, word-aligned.
    std::vector<std::uint32_t> rowWords(static_cast<std::size_t>(picture.width()));
    auto* rowBuffer = reinterpret_cast<std::uint8_t*>(rowWords.data());
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnError;
    errors.pub.emit_message = Silently;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;

    const bool done = Compress(info, errors, picture, rowBuffer, &out, &outSize);
    const std::unique_ptr<unsigned char, FreeDeleter> owned(out);
    jpeg_destroy_compress(&info);
    if (!done)
        throw CaptureError(QString::fromLocal8Bit(errors.message));
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
}
