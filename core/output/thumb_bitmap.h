#pragma once

#include <QImage>

#include "base/page_bitmap.h"
#include "output/thumb_size.h"

// The thumbnail of one output stage: owns its picture and gives it up on
// Release() or when it goes out of scope. LiveCount() tells how many exist,
// so that a front end or a test can check that none outlives its stage.
class ThumbBitmap {
public:
    ThumbBitmap() = default;
    ~ThumbBitmap() { Release(); }
    ThumbBitmap(const ThumbBitmap&) = delete;
    ThumbBitmap& operator=(const ThumbBitmap&) = delete;

    // Makes the picture of the given size in kThumbBitmapFormat and stretches
    // the whole page into it. A side of 0 gives an empty picture. Raises
    // CaptureError for a negative side and for a size that cannot be held in
    // memory, with a text that names the size.
    void Make(const PageBitmap& page, ThumbSize size);
    void Release();

    QImage& Picture() { return picture_; }
    bool Exists() const { return made_; }

    static int LiveCount();

private:
    QImage picture_;
    bool made_ = false;
};
