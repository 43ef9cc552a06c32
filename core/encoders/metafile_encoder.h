#pragma once

#include <QByteArray>
#include <QImage>

#include "base/byte_sink.h"
#include "encoders/reference_display.h"

// Metafiles holding the picture as one stretched bitmap transfer (source
// copy) at (0, 0) at its full size, recorded against the given display: the
// frame in hundredths of a millimetre is the picture's size times the
// display's millimetres per pixel. The bitmap is stored as a 24-bit DIB, the
// form every metafile reader takes. The records go to the sink as they are
// made, the bitmap a row at a time.

// An enhanced metafile (EMF). Raises CaptureError when the picture exceeds
// the format's 4 GB, before any byte is written.
void EncodeEmf(const QImage& picture, const TReferenceDisplay& display, ByteSink& sink);
QByteArray EncodeEmf(const QImage& picture, const TReferenceDisplay& display);

// A Windows metafile with the 22-byte placeable header (96 units per inch)
// drawn in MM_ANISOTROPIC. Raises CaptureError when the picture does not fit
// the format's 16-bit coordinates (32767 pixels a side at 96 dots per inch),
// before any byte is written.
void EncodeWmf(const QImage& picture, const TReferenceDisplay& display, ByteSink& sink);
QByteArray EncodeWmf(const QImage& picture, const TReferenceDisplay& display);

// The frame's right and bottom, in hundredths of a millimetre.
struct TMetafileFrame {
    qint64 width = 0;
    qint64 height = 0;
};
TMetafileFrame MetafileFrame(const QImage& picture, const TReferenceDisplay& display);
