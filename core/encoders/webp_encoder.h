#pragma once

#include <QImage>

#include "base/byte_sink.h"

// The most pixels a WebP file holds in either direction.
inline constexpr int kWebpMostPixels = 16383;

// A lossy WebP file (VP8 in RIFF) made by libwebp at the given quality, 1 to
// 100, with its default settings otherwise. The picture must be at most
// kWebpMostPixels in either direction; raises CaptureError with libwebp's
// reason when it cannot encode, before anything reached the sink when the
// picture is too large. The bytes go to the sink as libwebp makes them.
void EncodeWebp(const QImage& picture, ByteSink& sink, int quality);
