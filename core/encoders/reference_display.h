#pragma once

// The display a metafile is recorded against: its size in pixels and in
// millimetres and its colour depth.
struct TReferenceDisplay {
    int widthPixels = 1920;
    int heightPixels = 1080;
    double widthMillimetres = 1920 * 25.4 / 96;
    double heightMillimetres = 1080 * 25.4 / 96;
    int bitsPerPixel = 32;
};

// The primary screen, its millimetres taken from its logical dots per inch
// as the Windows display driver reports them. Without a graphical display
// (no application object, or Qt's offscreen or minimal platform) a virtual
// screen of 1920 x 1080 pixels at 96 dots per inch.
TReferenceDisplay ReferenceDisplay();
