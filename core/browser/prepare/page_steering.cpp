/*
 * Turns the steering fields of a request into the texts and values the page needs, and splits
 * headers and credentials given as text. SteeringOf works through the fields in a fixed order and
 * returns at the first failure, so a caller gets a whole PageSteering or a failure, not a partly
 * filled one. The style sheet, the script and the cookies file share one deadline.
 */
#include "browser/prepare/page_steering.h"

#include "base/bounded_read.h"
#include "base/capture_error.h"
#include "base/stop_request.h"

#include <QDeadlineTimer>

namespace {

// "@FILE" names a file holding the text; anything else is the text itself.
// Style sheets and scripts are texts a user wrote: read with bounds.
Result<QString> TextOrFile(const QString& value, const char* what, QDeadlineTimer deadline)
{
    // Without a leading @ the value is returned untouched, so an empty field gives an empty text
    // and no file is read.
    if (!value.startsWith(u'@'))
        return value;
    const QString path = value.mid(1);
    const BoundedRead read = ReadBoundedFile(path, deadline);
    // A stop keeps its own failure kind, so that a caller can tell it from a file that could not
    // be read.
    if (read.end == BoundedRead::End::Stopped)
        return Result<QString>::Failed(StoppedText(), TFailureKind::Stopped);
    if (read.end != BoundedRead::End::Read)
        return Result<QString>::Failed(BoundedReadFailure(read, path, QLatin1String(what)));
    return QString::fromUtf8(read.bytes);
}

// The failure of a part, as the whole's.
template <typename T>
Result<PageSteering> FailedAs(const Result<T>& part)
{
    return Result<PageSteering>::Failed(part.FailureText(), part.FailureKind());
}

// For a file this is the path without its @. For script text, runs of white space become single
// blanks and anything beyond 60 characters is cut and marked with dots, which keeps a long script
// to one short line in a message.
QString ScriptName(const QString& value)
{
    if (value.startsWith(u'@'))
        return QStringLiteral("\"%1\"").arg(value.mid(1));
    constexpr int kShown = 60;
    const QString line = value.simplified();
    return QStringLiteral("\"%1\"").arg(line.size() > kShown ? line.left(kShown) + QStringLiteral("...") : line);
}

bool IsTokenCharacter(QChar c)
{
    // The ranges are spelled out because QChar::isLetter and isDigit would also accept characters
    // outside ASCII, which a header name may not hold.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
           || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

}  // namespace

bool IsEngineHeader(const QString& name)
{
    // The engine makes these itself from the connection and the body; one
    // given by the request holds the page's request forever.
    static const char* const kOwn[] = {"host",    "content-length", "transfer-encoding", "keep-alive", "te",
                                       "trailer", "upgrade"};
    for (const char* own : kOwn)
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return name.startsWith(QLatin1String("proxy-"), Qt::CaseInsensitive);
}

bool SplitHeader(const QString& text, QString& name, QString& value)
{
    const qsizetype colon = text.indexOf(u':');
    // Zero is refused as well as a missing colon: a colon in front would leave an empty name.
    if (colon <= 0)
        return false;
    // The name is not trimmed, so "Accept : x" fails on the blank before its colon. The value is
    // trimmed and may be empty. Both outputs are already written when a later check returns false,
    // so they count only when the result is true.
    name = text.left(colon);
    value = text.mid(colon + 1).trimmed();
    for (const QChar c : name)
        if (!IsTokenCharacter(c))
            return false;
    for (const QChar c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return true;
}

QString EngineHeaderText(const QString& name)
{
    return QStringLiteral("The header \"%1\" is the web engine's own: it cannot be sent with \"/header\"!").arg(name);
}

bool SplitCredentials(const QString& text, QString& user, QString& password)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return false;
    user = text.left(colon);
    // Later colons belong to the password, which is not trimmed and may be empty: "ann:a:b" gives
    // ann and a:b.
    password = text.mid(colon + 1);
    return true;
}

QStringList SteeringFiles(const PageRequest& request)
{
    // Has to follow the same @ rule as TextOrFile and cover each file SteeringOf reads: a new file
    // field belongs in both.
    QStringList files;
    for (const QString& value : {request.Style, request.Script})
        if (value.startsWith(u'@'))
            files << value.mid(1);
    if (!request.CookieFile.isEmpty())
        files << request.CookieFile;
    return files;
}

Result<PageSteering> SteeringOf(const PageRequest& request, qint64 now)
{
    PageSteering steering;
    // The files are read within the run's time limit.
    const QDeadlineTimer deadline = request.TimeoutSeconds > 0 ? QDeadlineTimer(qint64(request.TimeoutSeconds) * 1000)
                                                               : QDeadlineTimer(QDeadlineTimer::Forever);
    Result<QString> style = TextOrFile(request.Style, "style sheet", deadline);
    if (!style)
        return FailedAs(style);
    steering.styleSheet = style.Value();
    // The selectors go into the rule as they stand, and nothing here tests them; they are listed
    // in steering.selectors below for the engine to check. Hidden elements keep their space in the
    // layout, while removed ones give it up.
    if (!request.Hide.isEmpty())
        steering.hidingSheet += QStringLiteral("\n%1 { visibility: hidden !important; }").arg(request.Hide);
    if (!request.Remove.isEmpty())
        steering.hidingSheet += QStringLiteral("\n%1 { display: none !important; }").arg(request.Remove);
    Result<QString> script = TextOrFile(request.Script, "script", deadline);
    if (!script)
        return FailedAs(script);
    steering.script = script.Value();
    if (!request.Script.isEmpty())
        steering.scriptName = ScriptName(request.Script);

    for (const auto& [name, value] : request.ExtraHeaders) {
        // One header of the engine's own fails the whole steering instead of being dropped
        // silently.
        if (IsEngineHeader(name))
            return Result<PageSteering>::Failed(EngineHeaderText(name));
        steering.headers.append({name, value});
    }
    for (const auto& [name, value] : request.Cookies) {
        PageCookie cookie;
        cookie.name = name;
        cookie.value = value;
        steering.cookies.push_back(std::move(cookie));
    }
    if (!request.CookieFile.isEmpty()) {
        Result<std::vector<PageCookie>> cookies = CookiesFromFile(request.CookieFile, now, deadline);
        if (!cookies)
            return FailedAs(cookies);
        // Cookies from the file follow those given in the request, and duplicates are kept in that
        // order.
        steering.cookies.insert(steering.cookies.end(), cookies.Value().begin(), cookies.Value().end());
    }
    if (request.Credentials) {
        steering.user = request.Credentials->first;
        steering.password = request.Credentials->second;
        // A flag of its own, because an empty password is still a valid answer to a challenge.
        steering.answersChallenge = true;
    }
    for (const QString& selectors : {request.Hide, request.Remove, request.WaitFor, request.Element})
        if (!selectors.isEmpty())
            steering.selectors << selectors;
    return steering;
}
