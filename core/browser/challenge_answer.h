#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class DevToolsConnection;

// Answers the HTTP authentication challenge of a page's server with the
// request's credentials, once: a second challenge (a wrong password) is
// declined, and the page then fails with the server's status. Only a
// challenge of the address's own origin is answered; the credentials never
// go to another server, nor to a proxy. Every request of the page pauses
// until it is let go (page_preparation.cpp asks for that), so every paused
// request is let go here.
class ChallengeAnswer {
public:
    ChallengeAnswer(DevToolsConnection& connection, QString sessionId, const QString& address, QString user,
                    QString password);

    // Takes the page's Fetch events; false for any other event.
    bool OnPageEvent(const QString& method, const QJsonObject& params);

private:
    QPointer<DevToolsConnection> connection_;
    QString sessionId_;
    QUrl address_;
    QString user_;
    QString password_;
    bool answered_ = false;
};
