/*
 * Answers the engine for each paused request: it is failed, let go with or without extra headers,
 * or has its authentication challenge answered. OnPageEvent chooses by event and resource type,
 * and LetGo builds the reply for a request that goes on. Headers and credentials depend on the
 * same test, SameOrigin against the address given at construction.
 */
#include "browser/prepare/paused_requests.h"

#include <QJsonArray>

#include <algorithm>

namespace {

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A missing port counts as the scheme's default, so an https address without a port equals one
    // with 443. Other schemes without a port give -1.
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool SameOrigin(const QUrl& one, const QUrl& other)
{
    return one.scheme().compare(other.scheme(), Qt::CaseInsensitive) == 0
           && one.host().compare(other.host(), Qt::CaseInsensitive) == 0 && PortOf(one) == PortOf(other);
}

}  // namespace

PausedRequests::PausedRequests(PageSession session, const QString& address, Steering steering)
    : session_(std::move(session)),
      address_(address),
      steering_(std::move(steering))
{
}

void PausedRequests::LetGo(const QJsonObject& params)
{
    QJsonObject answer{{"requestId", params.value("requestId")}};
    const QJsonObject request = params.value("request").toObject();
    // Each hop of a redirect pauses again, and the engine carries no
    // header given here over to the next: every hop is judged by its own
    // address.
    if (!steering_.headers.isEmpty() && SameOrigin(QUrl(request.value("url").toString()), address_)) {
        // Headers of one name given more than once go as one list, in place
        // of the page's own of that name.
        QList<QPair<QString, QString>> ours;
        for (const auto& [name, value] : steering_.headers) {
            const auto same = std::find_if(ours.begin(), ours.end(), [&](const auto& header) {
                return header.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            // The first spelling of the name stays: "X-A: 1" and then "x-a: 2" go out as "X-A: 1,
            // 2".
            if (same == ours.end())
                ours.append({name, value});
            else
                same->second += QStringLiteral(", ") + value;
        }
        // A headers entry in the answer replaces the request's whole set, so the page's own
        // headers have to be copied in beside the extra ones. Without the entry the engine keeps
        // the request's headers as they are.
        QJsonArray headers;
        const QJsonObject own = request.value("headers").toObject();
        for (auto header = own.begin(); header != own.end(); ++header) {
            const bool replaced = std::any_of(ours.begin(), ours.end(), [&](const auto& mine) {
                return mine.first.compare(header.key(), Qt::CaseInsensitive) == 0;
            });
            if (!replaced)
                headers.append(QJsonObject{{"name", header.key()}, {"value", header.value().toString()}});
        }
        for (const auto& [name, value] : ours)
            headers.append(QJsonObject{{"name", name}, {"value", value}});
        answer.insert("headers", headers);
    }
    session_.Send("Fetch.continueRequest", answer);
}

bool PausedRequests::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (!method.startsWith(QLatin1String("Fetch.")))
        return false;
    // The event still counts as taken, although no answer can be sent any more.
    if (!session_.HasConnection())
        return true;
    if (method == QLatin1String("Fetch.requestPaused")) {
        // Blocking is decided first, so a blocked request does not reach LetGo.
        if (steering_.blockedTypes.contains(params.value("resourceType").toString()))
            session_.Send("Fetch.failRequest",
                          {{"requestId", params.value("requestId")}, {"errorReason", "BlockedByClient"}});
        else
            LetGo(params);
    } else if (method == QLatin1String("Fetch.authRequired")) {
        const QJsonObject challenge = params.value("authChallenge").toObject();
        const bool ours = steering_.answersChallenge && challenge.value("source").toString() != QLatin1String("Proxy")
                          && SameOrigin(QUrl(challenge.value("origin").toString()), address_);
        // Declining is the default, and an answer goes out in either case, because the request
        // stays paused until it gets one.
        QJsonObject response{{"response", "CancelAuth"}};
        if (ours && !answered_) {
            // Never reset, so the credentials are given at most once in the life of this object,
            // whichever request was challenged.
            answered_ = true;
            response = {{"response", "ProvideCredentials"},
                        {"username", steering_.user},
                        {"password", steering_.password}};
        }
        session_.Send("Fetch.continueWithAuth",
                      {{"requestId", params.value("requestId").toString()}, {"authChallengeResponse", response}});
    }
    return true;
}
