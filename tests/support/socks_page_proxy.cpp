/*
 * Plays a SOCKS5 proxy as far as the handshake and then answers in place of the web server behind
 * it. The bytes of each connection gather in its buffer while its stage goes from 0 to 2. The
 * stages are checked one after another in the same call, so bytes that arrive together can pass
 * through several of them, and an incomplete message waits for the next readyRead.
 */
#include "support/socks_page_proxy.h"

#include <QHostAddress>

SocksPageProxy::SocksPageProxy(const QByteArray& page, QObject* parent) : QObject(parent), page_(page)
{
    connect(&server_, &QTcpServer::newConnection, this, &SocksPageProxy::OnConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

void SocksPageProxy::OnConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry must go with the socket: a later socket could get the same address and
            // would then start in the old one's stage.
            connections_.remove(socket);
            socket->deleteLater();
        });
    }
}

void SocksPageProxy::OnReadyRead(QTcpSocket* socket)
{
    Connection& connection = connections_[socket];
    QByteArray& in = connection.buffer;
    in.append(socket->readAll());
    // Read as unsigned, since a plain char above 127 could turn negative and spoil the lengths and
    // the port.
    const auto byte = [&in](qsizetype at) { return static_cast<unsigned char>(in.at(at)); };
    if (connection.stage == 0) {
        // Version 5, the methods offered: "no authentication" is taken.
        if (in.size() < 2 || in.size() < 2 + byte(1))
            return;
        // The second byte counts the methods, one byte each: 05 01 00 is 3 bytes long. What
        // follows stays in the buffer for the next stage.
        in.remove(0, 2 + byte(1));
        socket->write(QByteArray("\x05\x00", 2));
        connection.stage = 1;
    }
    if (connection.stage == 1) {
        // Version, CONNECT, reserved, the address's type, the address, the port.
        if (in.size() < 5)
            return;
        // Four bytes for IPv4, 16 for IPv6, otherwise a name led by its length, which is why five
        // bytes are needed first. The name "localhost" takes 1 + 9 = 10 bytes, so the port lies at
        // 14 and 15 and the message is 16 bytes long.
        qsizetype addressBytes = byte(3) == 1 ? 4 : byte(3) == 4 ? 16 : 1 + byte(4);
        if (in.size() < 4 + addressBytes + 2)
            return;
        QString host;
        if (byte(3) == 1)
            host = QHostAddress(quint32(byte(4)) << 24 | quint32(byte(5)) << 16 | quint32(byte(6)) << 8 | byte(7))
                       .toString();
        else if (byte(3) == 3)
            host = QString::fromLatin1(in.mid(5, byte(4)));
        else
            host = QStringLiteral("[ipv6]");
        // The high byte comes first: 01 BB gives 1 * 256 + 187 = 443.
        const int port = byte(4 + addressBytes) << 8 | byte(5 + addressBytes);
        destinations_ << QStringLiteral("%1:%2").arg(host).arg(port);
        in.remove(0, 4 + addressBytes + 2);
        // The length is given because the zero bytes would otherwise end the text early.
        socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        connection.stage = 2;
    }
    if (connection.stage == 2 && in.contains("\r\n\r\n")) {
        in.clear();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(page_.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
                      + page_);
        socket->disconnectFromHost();
    }
}
