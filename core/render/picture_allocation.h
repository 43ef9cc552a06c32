#pragma once

#include <QImage>

// A picture of width x height pixels, or CaptureError when it cannot be held:
// a size the image type cannot represent, or more memory than this process
// can have (PictureFitsInMemory, asked before anything is allocated, since an
// over-committed allocation would only fail once the pages are touched).
QImage AllocatePicture(int width, int height, QImage::Format format);
