#pragma once

#include "browser/page/page_session.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// What is done with each request of a page while it pauses (page_preparation.cpp
// asks the engine to pause every one), before it is let go:
// - the request's extra headers go with it only when it is for the
//   address's own origin (scheme, host and port), also after a redirect:
//   never to another server, as curl drops them on a redirect elsewhere;
// - the HTTP authentication challenge of the address's origin is answered
//   with the request's credentials, once: a second challenge (a wrong
//   password) is declined, and the page then fails with the server's
//   status. The credentials never go to another server, nor to a proxy.
class PausedRequests {
public:
    struct Steering {
        QList<QPair<QString, QString>> headers;
        bool answersChallenge = false;
        QString user;
        QString password;
        // Requests of these resource types fail before they are sent.
        QStringList blockedTypes;
    };

    PausedRequests(PageSession session, const QString& address, Steering steering);

    // Takes the page's Fetch events; false for any other event.
    bool OnPageEvent(const QString& method, const QJsonObject& params);

private:
    void LetGo(const QJsonObject& params);

    PageSession session_;
    QUrl address_;
    Steering steering_;
    bool answered_ = false;
};
