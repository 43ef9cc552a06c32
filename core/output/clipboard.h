#pragma once

#include "base/page_bitmap.h"

// Who keeps a copied picture on the clipboard. On X11 and Wayland the
// clipboard's content lives only as long as the program that offers it.
enum class ClipboardKeeper {
    // A program that lives on (a window): it offers the picture itself
    // through the application's clipboard and serves every paste from its
    // event loop. Nothing waits.
    ThisProgram,
    // A program that ends right after the copy: the picture is handed to
    // xclip, which keeps serving it after this process has ended. Waits, with
    // a deadline, until xclip has taken it.
    HelperProcess,
};

// Replaces the clipboard's content by the page. Raises CaptureError "Cannot
// open clipboard" without a graphical display and, handing over, when xclip
// is missing or fails or does not take the picture in time.
void CopyPageBitmapToClipboard(const PageBitmap& page, ClipboardKeeper keeper);
