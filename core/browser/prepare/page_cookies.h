#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>
#include <vector>

// A cookie to set in the page's own browser context before it loads.
struct PageCookie {
    QString name;
    QString value;
    // With a leading dot: the domain and its subdomains. Empty: the page's
    // own host only.
    QString domain;
    // The host of a cookie for one host only, from a cookies file.
    QString host;
    QString path = QStringLiteral("/");
    bool secure = false;
    bool httpOnly = false;
    // Seconds since 1970; 0 for a cookie of the session.
    qint64 expires = 0;

    bool operator==(const PageCookie&) const = default;
};

// The cookies of a Cookie header's text ("a=1; b=2"); nothing when a part
// is not a name, "=" and a value.
std::optional<std::vector<PageCookie>> CookiesFromHeaderText(const QString& text);

// The cookies of a Netscape cookies.txt file as curl and wget write it: one
// cookie a line, seven fields apart by tabs (domain, subdomains too,
// path, secure, expiry, name, value), "#HttpOnly_" before the domain of a
// cookie scripts may not read. Comments, blank lines and malformed lines are
// passed over; expired cookies count as read but are not returned.
struct CookieFileReading {
    std::vector<PageCookie> cookies;
    int validLines = 0;
};
CookieFileReading CookiesFromNetscapeText(const QByteArray& text, qint64 now);

// Reads the file, with the bounds of ReadBoundedFile: its cookies, or why it
// cannot be used (unreadable, too large, not read by the deadline, or
// without a single valid line; TFailureKind::Stopped when a stop was
// requested meanwhile).
Result<std::vector<PageCookie>> CookiesFromFile(const QString& path, qint64 now,
                                                QDeadlineTimer deadline = QDeadlineTimer::Forever);
