/*
 * Reacts to the Fetch events of one page session: paused requests are continued unchanged, and
 * authentication challenges get either the credentials or a cancellation. The calls go out without
 * a reply handler, so a failed one goes unnoticed here. The only state that changes is answered_,
 * which is set before the credentials are sent and is not reset.
 */
#include "browser/challenge_answer.h"

#include "browser/devtools_connection.h"

namespace {

int PortOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An https URL without a port thus equals one that names 443; a scheme other than http and
    // https yields -1.
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

bool SameOrigin(const QUrl& one, const QUrl& other)
{
    return one.scheme().compare(other.scheme(), Qt::CaseInsensitive) == 0
           && one.host().compare(other.host(), Qt::CaseInsensitive) == 0 && PortOf(one) == PortOf(other);
}

}  // namespace

ChallengeAnswer::ChallengeAnswer(DevToolsConnection& connection, QString sessionId, const QString& address,
                                 QString user, QString password)
    : connection_(&connection),
      sessionId_(std::move(sessionId)),
      address_(address),
      user_(std::move(user)),
      password_(std::move(password))
{
}

bool ChallengeAnswer::OnPageEvent(const QString& method, const QJsonObject& params)
{
    if (!method.startsWith(QLatin1String("Fetch.")))
        return false;
    // With the connection gone nothing can be sent, but the event still counts as taken.
    if (!connection_)
        return true;
    const QString requestId = params.value("requestId").toString();
    if (method == QLatin1String("Fetch.requestPaused")) {
        connection_->Call("Fetch.continueRequest", {{"requestId", requestId}}, sessionId_);
    } else if (method == QLatin1String("Fetch.authRequired")) {
        const QJsonObject challenge = params.value("authChallenge").toObject();
        const bool ours = challenge.value("source").toString() != QLatin1String("Proxy")
                          && SameOrigin(QUrl(challenge.value("origin").toString()), address_);
        // Cancelling is the default, so a challenge that is not answered with credentials still
        // gets a reply.
        QJsonObject response{{"response", "CancelAuth"}};
        if (ours && !answered_) {
            answered_ = true;
            response = {{"response", "ProvideCredentials"}, {"username", user_}, {"password", password_}};
        }
        connection_->Call("Fetch.continueWithAuth", {{"requestId", requestId}, {"authChallengeResponse", response}},
                          sessionId_);
    }
    return true;
}
