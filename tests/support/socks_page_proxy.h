#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A SOCKS5 proxy for tests on 127.0.0.1 at a free port, on the test's own
// event loop, which reaches nothing itself: it takes every connection asked
// for (no authentication), records where it was to go ("HOST:PORT") and
// answers the HTTP request that follows with the one page.
class SocksPageProxy : public QObject {
public:
    explicit SocksPageProxy(const QByteArray& page, QObject* parent = nullptr);

    quint16 Port() const { return server_.serverPort(); }
    // Where the connections were to go, in their order.
    QStringList Destinations() const { return destinations_; }

private:
    void OnConnection();
    void OnReadyRead(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray page_;
    QStringList destinations_;
    // Per connection: the bytes not yet taken, and how far it has come
    // (0 greeting, 1 connect request, 2 the HTTP request).
    struct Connection {
        QByteArray buffer;
        int stage = 0;
    };
    QHash<QTcpSocket*, Connection> connections_;
};
