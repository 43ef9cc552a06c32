#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

// An HTTPS server for tests on 127.0.0.1 at a free port, on the test's own
// event loop, whose certificate no browser trusts: a self-signed one for
// 127.0.0.1, made by openssl in the given folder. Every request gets the one
// page; the paths asked for are recorded (a browser that refuses the
// certificate asks for none).
class TlsPageServer : public QObject {
public:
    TlsPageServer(const QString& folder, const QByteArray& page, QObject* parent = nullptr);

    // Why the server cannot serve (openssl missing or failed, no port);
    // empty when it listens.
    QString Problem() const { return problem_; }
    QString Url(const QString& path) const;
    QStringList Requests() const { return requests_; }

private:
    void OnConnection();

    QSslServer server_;
    QByteArray page_;
    QString problem_;
    QStringList requests_;
    // What each connection has sent of its request so far.
    QHash<QTcpSocket*, QByteArray> pending_;
};
