#pragma once

#include <QRect>
#include <QString>

#include <optional>

#include "base/page_request.h"

// Everything one conversion needs to know. Front ends fill it; the capture
// core only reads it. Colours are 24-bit values with red in the low byte.
// What to load and how to prepare the page (Address, the size mode and
// sizes, the time limit, ...) is its PageRequest part, which the browser
// control is handed whole.
struct TCaptureJob : PageRequest {
    bool SaveAsImage = true;
    QString ImageFile;
    // A JSON file of what happened to the page (title, address after
    // redirects, HTTP status); none when empty.
    QString InfoFile;

    bool CreateThumb = false;
    QString ThumbFile;
    int FillWidth = 0;  // 0 by width, 1 by height, 2 by percent
    int ThumbWidth = 0;
    int ThumbHeight = 0;
    double ThumbPercent = 0.0;

    bool DoCropFull = false;
    int CropFull = 0;
    bool DoCropThumb = false;
    int CropThumb = 0;

    bool PrintImage = false;
    int PrinterIndex = -1;  // -1: the system's default printer
    bool CopyClipboard = false;
    bool OpenImage = false;
    bool ShowDoneMessage = false;
    bool SuppressErrors = false;

    QString StampFormat;  // empty: no stamp
    int StampPosition = 0;  // 0 bottom, 1 middle, 2 top

    int MessageBackColor = 0xFFFFFF;  // white
    int MessageFontColor = 0x000000;  // black
    int MessageFontSize = 16;

    // The page bitmap at 8 bits a channel instead of 5-6-5, from the
    // engine's picture to every output made of it.
    bool TrueColor = false;

    // The quality of JPEG and WebP files, 1 to 100 (kDefaultImageQuality
    // when not given); the picture as this rectangle of the page in CSS
    // pixels instead of the capture size.
    std::optional<int> ImageQuality;
    std::optional<QRect> Clip;

    bool operator==(const TCaptureJob&) const = default;
};
