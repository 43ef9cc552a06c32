#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A small HTTP/1.1 server for tests, on 127.0.0.1 at a free port, running on
// the test's own event loop (no thread): it answers only while the test runs
// the loop, e.g. while it waits for an event with a deadline.
//
// Each path (without query) gets one route: a body with any status and
// content type, optionally delayed, or a hang (the connection is accepted
// and never answered). Unknown paths answer 404. Every request's path is
// recorded, so a test can tell what a browser asked for, and when.
//
//   TestHttpServer server;
//   server.Serve("/", "<p>hello</p>");
//   server.Serve("/missing.html", "gone", "text/html", 404);
//   server.Serve("/slow.css", css, "text/css", 200, 1500);   // 1.5 s late
//   server.Hang("/never");
//   browser.Navigate2(RequestFor(server.Url("/")));
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        int delayMs = 0;
        bool hang = false;
        // "user:password" a request must bring (HTTP basic authentication);
        // without it the answer is 401 with a challenge.
        QByteArray credentials;
        bool challenge = false;  // the answer asks for credentials
        // The answer waits until this holds (asked every few milliseconds).
        std::function<bool()> ready;
        QByteArray location;  // a redirect's target
    };

    explicit TestHttpServer(QObject* parent = nullptr);
    // On another loopback address: 127.0.0.2 is a second origin for the
    // browser, as another host would be.
    explicit TestHttpServer(const QString& host, QObject* parent = nullptr);
    ~TestHttpServer() override;

    void Serve(const QString& path, const QByteArray& body, const QByteArray& contentType = "text/html; charset=utf-8",
               int status = 200, int delayMs = 0);
    // Serves the file's bytes, the type guessed from its extension.
    void ServeFile(const QString& path, const QString& filePath, int delayMs = 0);
    void Hang(const QString& path);
    // Serves body once ready() holds, asked every few milliseconds while the
    // loop runs; the test's predicate gives up after a deadline of its own.
    void ServeWhen(const QString& path, const QByteArray& body, std::function<bool()> ready);
    // Answers with a redirect (302, 307, ...) to location.
    void Redirect(const QString& path, const QString& location, int status = 302);
    // Serves body only to requests that bring these credentials (basic
    // authentication); others get 401 and a challenge.
    void ServeWithLogin(const QString& path, const QByteArray& body, const QByteArray& user,
                        const QByteArray& password);

    quint16 Port() const { return server_.serverPort(); }
    QString Url(const QString& path) const;

    // The paths asked for so far, in order (query strings included).
    QStringList Requests() const { return requests_; }
    int RequestCount(const QString& path) const;
    // A header of the latest request of path (without query), by its name in
    // any letter case; empty when there was none.
    QByteArray Header(const QString& path, const QByteArray& name) const;

    // A port on 127.0.0.1 where nothing listens (bound, then released).
    static quint16 ClosedPort();

private:
    void OnConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const Route& route);

    QString host_ = QStringLiteral("127.0.0.1");
    QTcpServer server_;
    QHash<QString, Route> routes_;
    QStringList requests_;
    QList<QHash<QByteArray, QByteArray>> headers_;  // per request, names in lower case
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPointer<QTcpSocket>> sockets_;
};
