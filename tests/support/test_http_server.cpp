/*
 * Answers HTTP requests from a table of routes and keeps what was asked for. Serve() and its
 * siblings fill routes_; OnConnection() takes the sockets, OnReadyRead() gathers a request up to
 * its blank line, records it and picks the route, and Answer() writes the reply, either at once or
 * later from a timer. requests_ and headers_ grow together, so the same index means the same
 * request in both.
 */
#include "support/test_http_server.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTimer>

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::OnConnection);
}

TestHttpServer::TestHttpServer(const QString& host, QObject* parent) : QObject(parent), host_(host)
{
    server_.listen(QHostAddress(host), 0);
    connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::OnConnection);
}

TestHttpServer::~TestHttpServer()
{
    server_.close();
    // The sockets have no parent, so those still alive are deleted here; a QPointer is null for
    // one already gone. The signals are cut first, because abort() would otherwise run the
    // disconnected handler in the middle of this clean-up.
    for (const QPointer<QTcpSocket>& socket : sockets_) {
        if (socket) {
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
    }
}

void TestHttpServer::Serve(const QString& path, const QByteArray& body, const QByteArray& contentType, int status,
                           int delayMs)
{
    Route route;
    route.status = status;
    route.contentType = contentType;
    route.body = body;
    route.delayMs = delayMs;
    // Replaces the path's whole earlier route, so a test can change an answer between two
    // requests. A request already waiting keeps the copy it was given.
    routes_[path] = std::move(route);
}

void TestHttpServer::ServeFile(const QString& path, const QString& filePath, int delayMs)
{
    QFile file(filePath);
    // An unreadable file ends the whole test program, so a wrong path cannot pass for an empty
    // page.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("TestHttpServer: cannot read %s", qPrintable(filePath));
    const QByteArray type = QMimeDatabase().mimeTypeForFile(filePath).name().toLatin1();
    Serve(path, file.readAll(), type, 200, delayMs);
}

void TestHttpServer::ServeWhen(const QString& path, const QByteArray& body, std::function<bool()> ready)
{
    Route route;
    route.body = body;
    route.ready = std::move(ready);
    routes_[path] = route;
}

void TestHttpServer::Hang(const QString& path)
{
    Route route;
    route.hang = true;
    routes_[path] = route;
}

void TestHttpServer::Redirect(const QString& path, const QString& location, int status)
{
    Route route;
    route.status = status;
    route.location = location.toUtf8();
    routes_[path] = route;
}

void TestHttpServer::ServeWithLogin(const QString& path, const QByteArray& body, const QByteArray& user,
                                    const QByteArray& password)
{
    Route route;
    route.body = body;
    route.credentials = user + ':' + password;
    routes_[path] = route;
}

QString TestHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://%1:%2%3").arg(host_).arg(Port()).arg(path);
}

// A path without a query counts requests with any query, one with a query only exact matches:
// after "/a" and "/a?x=1", asking for "/a" gives 2 and for "/a?x=1" gives 1.
int TestHttpServer::RequestCount(const QString& path) const
{
    int count = 0;
    for (const QString& request : requests_)
        if (request == path || request.section('?', 0, 0) == path)
            ++count;
    return count;
}

QByteArray TestHttpServer::Header(const QString& path, const QByteArray& name) const
{
    // Goes backwards so that the latest request wins. That request decides even if it lacks the
    // header: the result is then empty and no earlier one is searched.
    for (qsizetype i = requests_.size() - 1; i >= 0; --i) {
        if (requests_[i].section('?', 0, 0) == path)
            return headers_.value(i).value(name.toLower());
    }
    return {};
}

quint16 TestHttpServer::ClosedPort()
{
    // Listening on port 0 makes the system pick a free port. Nothing reserves it after the close,
    // so it is best used soon.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::OnConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The server would own the socket as its child. Without a parent it is deleted either
        // after it disconnects or in the destructor above.
        socket->setParent(nullptr);
        sockets_.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::OnReadyRead(QTcpSocket* socket)
{
    // A request may arrive in several pieces, so they are joined here until the blank line that
    // ends the headers.
    QByteArray& buffer = pending_[socket];
    buffer.append(socket->readAll());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    QHash<QByteArray, QByteArray> headers;
    for (const QByteArray& line : buffer.left(end).split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    buffer.clear();
    const QList<QByteArray> parts = requestLine.split(' ');
    const QString target = parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QStringLiteral("/");
    // Recorded before the route is chosen, so requests that end in 404, 401 or a hang are counted
    // as well. "GET /a?x=1 HTTP/1.1" is recorded as "/a?x=1" and looked up as "/a".
    requests_.append(target);
    headers_.append(headers);
    const QString path = target.section('?', 0, 0);

    Route route;
    if (routes_.contains(path)) {
        route = routes_.value(path);
    } else {
        route.status = 404;
        route.body = "<!doctype html><title>Not Found</title><p>Not Found</p>";
    }
    if (route.hang)
        return;  // keeps the connection open, answering nothing
    // The whole header value must match: credentials "a:b" ask for "Basic YTpi". Only the local
    // copy of the route becomes a 401, so a later request with the right header still gets the
    // body.
    if (!route.credentials.isEmpty() && headers.value("authorization") != "Basic " + route.credentials.toBase64()) {
        route.status = 401;
        route.body = "<!doctype html><title>Unauthorized</title><p>Unauthorized</p>";
        route.challenge = true;
    }
    if (route.ready) {
        // The browser may hang up while the answer waits, which deletes the socket; the guarded
        // pointer then turns null.
        QPointer<QTcpSocket> guarded(socket);
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, guarded, route, poll] {
            // With the socket gone the predicate is not asked again: the timer stops and nothing
            // is written.
            if (guarded && !route.ready())
                return;
            poll->deleteLater();
            poll->stop();
            if (guarded)
                Answer(guarded, route);
        });
        poll->start(5);
        return;
    }
    if (route.delayMs > 0) {
        QPointer<QTcpSocket> guarded(socket);
        // Having this object as its context, the timer does not fire once the server is destroyed.
        QTimer::singleShot(route.delayMs, this, [this, guarded, route] {
            if (guarded)
                Answer(guarded, route);
        });
        return;
    }
    Answer(socket, route);
}

void TestHttpServer::Answer(QTcpSocket* socket, const Route& route)
{
    // Clients go by the number, so the words after it matter little: a redirect goes out as "302
    // OK".
    QByteArray reason = route.status < 400 ? "OK" : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason + "\r\n";
    head += "Content-Type: " + route.contentType + "\r\n";
    if (route.challenge)
        head += "WWW-Authenticate: Basic realm=\"pages\"\r\n";
    if (!route.location.isEmpty())
        head += "Location: " + route.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(route.body);
    // Closes only after the bytes written above have been sent, whereas abort() would drop them.
    socket->disconnectFromHost();
}
