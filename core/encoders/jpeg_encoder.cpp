#include "encoders/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <vector>

#include <jpeglib.h>

#include "base/capture_error.h"
#include "base/stop_request.h"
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

void Silently(j_common_ptr, int)
{
}

constexpr std::size_t kOutputBytes = 64 * 1024;

// libjpeg's output goes to the sink through this buffer. A sink's failure
// cannot pass through libjpeg's C frames as an exception: it is kept here and
// the compression left by the error jump, then raised again.
struct SinkDestination {
    jpeg_destination_mgr pub;
    ByteSink* sink;
    std::uint8_t* buffer;
    ErrorManager* errors;
    std::exception_ptr failure;
};

bool Deliver(SinkDestination& destination, std::size_t size) noexcept
{
    try {
        destination.sink->Write(destination.buffer, size);
        return true;
    } catch (...) {
        destination.failure = std::current_exception();
        return false;
    }
}

void StartOutput(j_compress_ptr info)
{
    auto* destination = static_cast<SinkDestination*>(info->client_data);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kOutputBytes;
}

// libjpeg asks for room only when the whole buffer is full.
boolean FlushFullOutput(j_compress_ptr info)
{
    auto* destination = static_cast<SinkDestination*>(info->client_data);
    if (!Deliver(*destination, kOutputBytes))
        std::longjmp(destination->errors->jump, 1);
    StartOutput(info);
    return TRUE;
}

void FlushLastOutput(j_compress_ptr info)
{
    auto* destination = static_cast<SinkDestination*>(info->client_data);
    if (!Deliver(*destination, kOutputBytes - destination->pub.free_in_buffer))
        std::longjmp(destination->errors->jump, 1);
}

// All state that must survive a longjmp lives with the caller; this frame
// holds no object with a destructor, so jumping back out of libjpeg skips
// nothing.
bool Compress(jpeg_compress_struct& info, ErrorManager& errors, const QImage& picture, std::uint8_t* rowBuffer,
              SinkDestination& destination, RowsAhead* rowsAhead, int quality, bool& abandoned)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    info.dest = &destination.pub;
    info.client_data = &destination;
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    const bool is16 = picture.format() == QImage::Format_RGB16;
    const bool is24 = picture.format() == QImage::Format_RGB888;
#ifdef JCS_EXTENSIONS
    // Rows go in as they lie in memory: red, green, blue bytes for a
    // true-colour page; otherwise as Format_RGB32 (a 5-6-5 row widened by one
    // table look-up a pixel), of which libjpeg reads the colour bytes and
    // skips the fourth.
    info.input_components = is24 ? 3 : 4;
    info.in_color_space = is24 ? JCS_RGB : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
#else
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
#endif
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&info, TRUE);
    const std::uint32_t* widen = Rgb16ToRgb32().data();
    while (info.next_scanline < info.image_height) {
        if (StopRequested())
            return false;
        const int y = static_cast<int>(info.next_scanline);
        if (rowsAhead && !rowsAhead->WaitForRows(y + 1)) {
            abandoned = true;
            return false;
        }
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
        (void)is16, (void)is24, (void)widen;
        RowToRgb888(picture, y, rowBuffer);
        row = rowBuffer;
#endif
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

void EncodeJpeg(const QImage& source, ByteSink& sink, RowsAhead* rowsAhead, int quality)
{
    if (IsEmptyPicture(source))
        return;
    const QImage picture = InEncoderFormat(source);
    // Room for a row of 4-byte pixels, word-aligned.
    std::vector<std::uint32_t> rowWords(static_cast<std::size_t>(picture.width()));
    auto* rowBuffer = reinterpret_cast<std::uint8_t*>(rowWords.data());
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnError;
    errors.pub.emit_message = Silently;
    std::vector<std::uint8_t> output(kOutputBytes);
    SinkDestination destination{};
    destination.pub.init_destination = StartOutput;
    destination.pub.empty_output_buffer = FlushFullOutput;
    destination.pub.term_destination = FlushLastOutput;
    destination.sink = &sink;
    destination.buffer = output.data();
    destination.errors = &errors;

    bool abandoned = false;
    const bool done = Compress(info, errors, picture, rowBuffer, destination, rowsAhead, quality, abandoned);
    jpeg_destroy_compress(&info);
    if (!done) {
        if (abandoned)
            throw StoppedError();
        if (destination.failure)
            std::rethrow_exception(destination.failure);
        ThrowIfStopRequested();
        throw CaptureError(QString::fromLocal8Bit(errors.message));
    }
}

QByteArray EncodeJpeg(const QImage& picture)
{
    ByteArraySink sink;
    EncodeJpeg(picture, sink);
    return sink.Take();
}
