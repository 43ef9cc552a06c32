#pragma once

#include "base/page_bitmap.h"

// Replaces the clipboard's content by the page, offered as a PNG picture.
// An X11 clipboard lives only as long as the program that owns it, so the
// picture is handed to xclip, which keeps serving it after this process has
// ended. Raises CaptureError "Cannot open clipboard" without a display, when
// xclip is missing or fails, or when it does not take the picture in time.
void CopyPageBitmapToClipboard(const PageBitmap& page);
