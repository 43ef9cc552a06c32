/*
 * Turns a page request into a PageSteering: style sheet, script, headers, cookies, credentials and
 * selectors. SteeringOf does the conversion and throws CaptureError when a file it needs cannot be
 * used, so no half-filled result comes back. SplitHeader and SplitCredentials cut a text at its
 * first colon and return false for a malformed one.
 */
#include "browser/page_steering.h"

#include "base/capture_error.h"

#include <QFile>

namespace {

// Style sheets and scripts are texts a user wrote; a file beyond this is
// not one.
constexpr qint64 kLargestTextFile = 16 * 1024 * 1024;

// "@FILE" names a file holding the text; anything else is the text itself.
QString TextOrFile(const QString& value, const char* what)
{
    if (!value.startsWith(u'@'))
        return value;
    const QString path = value.mid(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CaptureError(QStringLiteral("The %1 file \"%2\" cannot be read: %3")
                               .arg(QLatin1String(what), path, file.errorString()));
    // Checked before readAll, so that an oversized file is never taken into memory.
    if (file.size() > kLargestTextFile)
        throw CaptureError(QStringLiteral("The %1 file \"%2\" is too large").arg(QLatin1String(what), path));
    return QString::fromUtf8(file.readAll());
}

// A name for display: "@a.js" gives the path in quotes, while an inline script is folded onto one
// line and cut. One of 75 characters shows its first 60 and "...".
QString ScriptName(const QString& value)
{
    if (value.startsWith(u'@'))
        return QStringLiteral("\"%1\"").arg(value.mid(1));
    constexpr int kShown = 60;
    const QString line = value.simplified();
    return QStringLiteral("\"%1\"").arg(line.size() > kShown ? line.left(kShown) + QStringLiteral("...") : line);
}

// The characters HTTP allows in a header name. The ranges are spelled out because QChar's own
// letter test also accepts letters outside ASCII.
bool IsTokenCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

}  // namespace

// "X-Test: a:b" gives the name "X-Test" and the value "a:b". On false, name and value may already
// have been overwritten.
bool SplitHeader(const QString& text, QString& name, QString& value)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return false;
    name = text.left(colon);
    value = text.mid(colon + 1).trimmed();
    for (const QChar c : name)
        if (!IsTokenCharacter(c))
            return false;
    // A line break would end the header and let the rest of the value pass for another one.
    for (const QChar c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

// "ann:p:q" gives the user "ann" and the password "p:q". The password is not trimmed, since blanks
// may belong to it, and it may be empty; the user may not.
bool SplitCredentials(const QString& text, QString& user, QString& password)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return false;
    user = text.left(colon);
    password = text.mid(colon + 1);
    return true;
}

PageSteering SteeringOf(const PageRequest& request, qint64 now)
{
    PageSteering steering;
    steering.styleSheet = TextOrFile(request.Style, "style sheet");
    // Hidden elements keep their place in the layout, while removed ones give it up. Each rule
    // starts on a new line after the user's own style text.
    if (!request.Hide.isEmpty())
        steering.styleSheet += QStringLiteral("\n%1 { visibility: hidden !important; }").arg(request.Hide);
    if (!request.Remove.isEmpty())
        steering.styleSheet += QStringLiteral("\n%1 { display: none !important; }").arg(request.Remove);
    steering.script = TextOrFile(request.Script, "script");
    if (!request.Script.isEmpty())
        steering.scriptName = ScriptName(request.Script);

    steering.headers = request.ExtraHeaders;
    for (const auto& [name, value] : request.Cookies) {
        PageCookie cookie;
        cookie.name = name;
        cookie.value = value;
        steering.cookies.push_back(std::move(cookie));
    }
    if (!request.CookieFile.isEmpty()) {
        QString problem;
        const std::optional<std::vector<PageCookie>> cookies = CookiesFromFile(request.CookieFile, now, problem);
        if (!cookies)
            throw CaptureError(problem);
        steering.cookies.insert(steering.cookies.end(), cookies->begin(), cookies->end());
    }
    if (request.Credentials) {
        steering.user = request.Credentials->first;
        steering.password = request.Credentials->second;
        steering.answersChallenge = true;
    }
    for (const QString& selectors : {request.Hide, request.Remove, request.WaitFor, request.Element})
        if (!selectors.isEmpty())
            steering.selectors << selectors;
    return steering;
}
