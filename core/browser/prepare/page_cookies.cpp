/*
 * Reads cookies from a "name=value; name=value" text or from a Netscape cookie file. The first is
 * all or nothing, while unusable lines of a file are skipped. CookiesFromFile reads the bytes
 * within a deadline and passes them to CookiesFromNetscapeText, which has CookieFromLine parse
 * each line.
 */
#include "browser/prepare/page_cookies.h"

#include <QFile>

#include "base/bounded_read.h"
#include "base/stop_request.h"

namespace {

// A cookie's name: printable ASCII without blanks and without the
// characters that separate cookies or their parts.
bool IsCookieName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || QStringView(u"()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    return true;
}

// Looser than the rule for names: blanks, commas and characters outside ASCII pass, and so does an
// empty value. A semicolon would end the cookie.
bool IsCookieValue(QStringView value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u';')
            return false;
    return true;
}

// Returns whether the field is a flag at all; its value goes into flag, which stays untouched
// otherwise.
bool IsFlag(const QByteArray& field, bool& flag)
{
    if (field == "TRUE") {
        flag = true;
        return true;
    }
    if (field == "FALSE") {
        flag = false;
        return true;
    }
    return false;
}

std::optional<PageCookie> CookieFromLine(QByteArray line)
{
    constexpr char kHttpOnly[] = "#HttpOnly_";
    bool httpOnly = false;
    // This prefix must be tested before the plain '#', or such cookies would be dropped as
    // comments.
    if (line.startsWith(kHttpOnly)) {
        httpOnly = true;
        // sizeof counts the closing zero: 11 - 1 leaves the 10 characters to cut.
        line = line.mid(int(sizeof kHttpOnly) - 1);
    } else if (line.startsWith('#')) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 7)
        return std::nullopt;
    PageCookie cookie;
    cookie.httpOnly = httpOnly;
    bool subdomains = false;
    bool number = false;
    const QString domain = QString::fromUtf8(fields[0]).toLower();
    cookie.path = QString::fromUtf8(fields[2]);
    cookie.expires = fields[4].toLongLong(&number);
    cookie.name = QString::fromUtf8(fields[5]);
    cookie.value = QString::fromUtf8(fields[6]);
    const QString bareDomain = domain.startsWith(u'.') ? domain.mid(1) : domain;
    if (bareDomain.isEmpty() || bareDomain.contains(u'/') || bareDomain.contains(u' ') || !IsFlag(fields[1], subdomains)
        || !IsFlag(fields[3], cookie.secure) || !number || cookie.expires < 0 || !cookie.path.startsWith(u'/')
        || !IsCookieName(cookie.name) || !IsCookieValue(cookie.value))
        return std::nullopt;
    // Either sign makes a domain cookie: ".example.com", or "example.com" with TRUE, gives the
    // domain ".example.com". Only "example.com" with FALSE stays bound to the one host.
    if (subdomains || domain.startsWith(u'.'))
        cookie.domain = u'.' + bareDomain;
    else
        cookie.host = bareDomain;
    return cookie;
}

}  // namespace

std::optional<std::vector<PageCookie>> CookiesFromHeaderText(const QString& text)
{
    std::vector<PageCookie> cookies;
    for (const QString& part : text.split(u';')) {
        const QString pair = part.trimmed();
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        // Rejects a pair without a name as well as one without '='. Only the first '=' splits, so
        // "a=b=c" has the value "b=c".
        if (equals <= 0)
            return std::nullopt;
        PageCookie cookie;
        cookie.name = pair.left(equals).trimmed();
        cookie.value = pair.mid(equals + 1).trimmed();
        if (!IsCookieName(cookie.name) || !IsCookieValue(cookie.value))
            return std::nullopt;
        cookies.push_back(std::move(cookie));
    }
    // Reached with a text of nothing but blanks and semicolons.
    if (cookies.empty())
        return std::nullopt;
    return cookies;
}

CookieFileReading CookiesFromNetscapeText(const QByteArray& text, qint64 now)
{
    CookieFileReading reading;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the test trims: the line itself must keep a trailing tab, which marks an empty
        // value as the seventh field.
        if (line.trimmed().isEmpty())
            continue;
        std::optional<PageCookie> cookie = CookieFromLine(line);
        if (!cookie)
            continue;
        // Counted before the expiry check, so a file whose cookies have all expired gives an empty
        // list, not a failure. An expiry of 0 marks a session cookie, kept whatever the time.
        ++reading.validLines;
        if (cookie->expires == 0 || cookie->expires > now)
            reading.cookies.push_back(std::move(*cookie));
    }
    return reading;
}

Result<std::vector<PageCookie>> CookiesFromFile(const QString& path, qint64 now, QDeadlineTimer deadline)
{
    using Cookies = Result<std::vector<PageCookie>>;
    const BoundedRead read = ReadBoundedFile(path, deadline);
    // A stop keeps its own failure kind, so that callers can tell it from an unreadable file.
    if (read.end == BoundedRead::End::Stopped)
        return Cookies::Failed(StoppedText(), TFailureKind::Stopped);
    if (read.end != BoundedRead::End::Read)
        return Cookies::Failed(BoundedReadFailure(read, path, QStringLiteral("cookies")));
    const CookieFileReading reading = CookiesFromNetscapeText(read.bytes, now);
    if (reading.validLines == 0)
        return Cookies::Failed(
            QStringLiteral("The cookies file \"%1\" holds no cookie in the Netscape format").arg(path));
    return reading.cookies;
}
