#pragma once

#include <QByteArray>

#include <optional>

// Decodes the base64 text of a picture in an engine's reply. The engine's
// own form (the standard alphabet, padded, nothing else) is decoded by a
// table four characters at a time, several times faster than Qt's decoder,
// which reads it character by character: the text of a screen is half a
// megabyte, decoded while the engine waits for the next call. Any other text
// goes to Qt's decoder, so the result is always Qt's: the bytes, or nothing
// where the text is not base64.
std::optional<QByteArray> DecodeBase64Data(const char* text, qsizetype size);
