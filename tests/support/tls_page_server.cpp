/*
 * Serves one page over HTTPS to every request, with a certificate made on the spot by the openssl
 * program. The constructor works in a fixed order: make the key and certificate files, load them
 * into the TLS configuration, then listen. If a step fails, problem_ holds the reason and the
 * server does not listen. After that OnConnection() takes each socket, records the target asked
 * for in requests_ and answers with page_.
 */
#include "support/tls_page_server.h"

#include "support/program_runner.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

TlsPageServer::TlsPageServer(const QString& folder, const QByteArray& page, QObject* parent)
    : QObject(parent),
      page_(page)
{
    const QString keyFile = folder + QStringLiteral("/key.pem");
    const QString certificateFile = folder + QStringLiteral("/certificate.pem");
    // The key is written without a passphrase, so it can be loaded below without asking for one.
    // The address stands in subjectAltName because browsers compare that with the host, not the
    // common name. The certificate is self-signed, so a client has to be told to accept it.
    const ProgramResult made = RunProgram(QStringLiteral("openssl"),
                                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyFile, "-out",
                                           certificateFile, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                           "subjectAltName=IP:127.0.0.1"},
                                          30000);
    QFile keyPem(keyFile);
    QFile certificatePem(certificateFile);
    // The files are opened only if openssl ended well, as the conditions are tried from left to
    // right.
    if (!made.finished || made.exitCode != 0 || !keyPem.open(QIODevice::ReadOnly)
        || !certificatePem.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("openssl made no certificate: ") + QString::fromLocal8Bit(made.errors);
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificatePem.readAll()));
    configuration.setPrivateKey(QSslKey(keyPem.readAll(), QSsl::Rsa));
    // This concerns the client's side: no certificate is asked of the browser.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    // A socket is queued only when its TLS handshake is complete, and this signal tells of that.
    // newConnection can come earlier, when there is no socket to take yet.
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, &TlsPageServer::OnConnection);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        problem_ = QStringLiteral("no port: ") + server_.errorString();
}

QString TlsPageServer::Url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void TlsPageServer::OnConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Removed before the socket is deleted, so a later socket at the same address starts
            // with an empty buffer.
            pending_.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray& buffer = pending_[socket];
            buffer.append(socket->readAll());
            // The request may come in pieces; nothing is recorded or answered until its headers
            // are complete.
            if (!buffer.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> parts = buffer.left(buffer.indexOf("\r\n")).split(' ');
            // A request line without a target still adds an entry, an empty one, so the list has
            // one entry for each request answered.
            requests_ << (parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString());
            buffer.clear();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                          + QByteArray::number(page_.size())
                          + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page_);
            socket->disconnectFromHost();
        });
    }
}
