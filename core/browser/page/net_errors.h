#pragma once

#include <QString>

// Chromium's negative net error number for its error text
// ("net::ERR_CONNECTION_REFUSED" gives -102). Unknown texts give -2, the
// engine's generic failure.
int NetErrorNumber(const QString& errorText);

inline constexpr int kNetErrorAborted = -3;
inline constexpr int kNetErrorFailed = -2;
