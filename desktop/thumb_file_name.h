#pragma once

#include <QString>

// The extension of a file name: the part from its last "." to the end, when
// no "/" follows that "."; otherwise empty.
QString FileExtension(const QString& fileName);

// The thumbnail file name that "Save Image" puts into an empty thumbnail box:
// the image file name with "_small" before its extension, or, without an
// image file name, the address with every "." removed; ".jpg" is appended to
// a name without extension.
QString ThumbNameForCapture(const QString& imageFile, const QString& address);

// The thumbnail file name that the thumbnail's file button proposes: an empty
// box gets the image file name with its extension replaced by "_small"; then
// a name without extension gets ".jpg" (an empty one becomes ".jpg").
QString ThumbNameForDialog(const QString& thumbFile, const QString& imageFile);
