#pragma once

#include "base/page_request.h"
#include "base/result.h"
#include "browser/prepare/page_cookies.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class OpenRequests;

// What the steering fields of a request amount to once the files they name
// are read: the texts and values the preparation of the page sends. A
// request without steering gives an empty one, and the preparation then
// sends nothing more than it always did.
struct PageSteering {
    // The request's style sheet, and the rules that hide and remove as a
    // sheet of their own, which nothing left open in the first can swallow.
    QString styleSheet;
    QString hidingSheet;
    QString script;
    // How the script is named in a message: its file, or its first words.
    QString scriptName;
    QList<QPair<QString, QString>> headers;
    std::vector<PageCookie> cookies;
    QString user;
    QString password;
    bool answersChallenge = false;
    // Every selector list of the request, checked by the engine before the
    // page loads.
    QStringList selectors;
    // The page's requests in flight, watched from before load when the
    // request asks the page to settle.
    std::shared_ptr<OpenRequests> openRequests;
};

// The files the steering of request reads ("@FILE" of "/css" and "/js",
// the cookies file).
QStringList SteeringFiles(const PageRequest& request);

// The steering of request, or the failure that names the file or the value
// that cannot be used (TFailureKind::Stopped when a stop was requested while
// a file was read).
Result<PageSteering> SteeringOf(const PageRequest& request, qint64 now);

// A header as "Name: value": its name and value, or false when it is not
// one (a name of token characters, a value without line breaks).
bool SplitHeader(const QString& text, QString& name, QString& value);

// A header that the engine makes itself (Host, Content-Length, Proxy-...),
// which a request cannot send, and the message that refuses it.
bool IsEngineHeader(const QString& name);
QString EngineHeaderText(const QString& name);

// "user:password": split at the first colon; false without one or without a
// user.
bool SplitCredentials(const QString& text, QString& user, QString& password);
