// Pixcli with "/cdp" on a browser that stops answering, and on an endpoint
// that sends a message no browser sends: the run ends in bounded time, and
// the messages name the endpoint.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include "browser/devtools/websocket_frames.h"
#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/remote_engine.h"

namespace {

// The browser frozen (SIGSTOP) while two pages of a list load: those two and
// the hundred after them fail, each with the text that names the browser.
// The two are failed within a minute of the freeze; the others fail at once
// (attempts to reach the browser again are made aside), so the list's time
// is that of writing its message images.
TEST_F(PixcliEndToEnd, FrozenRemoteBrowserEndsTheListInBoundedTime)
{
    RemoteEngine engine;
    const QString why = engine.Start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    server_.Hang(QStringLiteral("/hang.html"));
    constexpr int kLines = 102;
    QStringList lines;
    for (int line = 1; line <= kLines; ++line)
        lines << "/u=" + server_.Url("/hang.html") + " /i=" + Out(QString::number(line) + ".png");
    QElapsedTimer sinceFrozen;
    RunOptions options;
    options.tick = [&](qint64) {
        if (!sinceFrozen.isValid() && server_.RequestCount(QStringLiteral("/hang.html")) >= 2) {
            engine.Freeze(true);
            sinceFrozen.start();
        }
    };
    const PixcliOutcome run = Run({"/l=" + WriteListFile(dir_.path(), lines), QStringLiteral("/j=2"),
                                   "/cdp=" + engine.HttpEndpoint()},
                                  options);
    ASSERT_TRUE(sinceFrozen.isValid());
    EXPECT_EQ(run.exitCode, 1);
    const QString text = QStringLiteral("The browser at %1 stopped answering.").arg(engine.HttpEndpoint());
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(int(reports.size()), kLines) << run.out.toStdString();
    for (const auto& [line, report] : reports) {
        SCOPED_TRACE(line);
        EXPECT_EQ(report.value("outcome").toString(), QStringLiteral("failed"));
        EXPECT_EQ(report.value("error").toString(), text);
        // Loading when the browser froze, or started after.
        EXPECT_LT(report.value("ms").toInt(), line <= 2 ? 60000 : 15000);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Pixcli: line %1: ").arg(line) + text + u'\n'));
    }
    // The pages that were loading, and one that never started.
    for (const int line : {1, 2, kLines})
        EXPECT_SAME_PIXELS(DecodeIndependently(Out(QString::number(line) + ".png")), ExpectedMessageImage(text), 0);
    engine.Kill();
}

// A DevTools endpoint of the test's own: it takes the WebSocket handshake,
// then sends one text message of the announced size, a piece every few
// milliseconds, and answers nothing else. It keeps what the client sent.
class MessageSendingEndpoint : public QObject {
public:
    MessageSendingEndpoint(quint64 messageBytes, qint64 bytesPerPiece)
        : messageBytes_(messageBytes),
          bytesPerPiece_(bytesPerPiece)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            socket_ = server_.nextPendingConnection();
            connect(socket_.data(), &QTcpSocket::readyRead, this, &MessageSendingEndpoint::Read);
        });
        pieces_.setInterval(20);
        connect(&pieces_, &QTimer::timeout, this, &MessageSendingEndpoint::SendPiece);
    }

    QString Endpoint() const
    {
        return QStringLiteral("ws://127.0.0.1:%1/devtools/browser/fake").arg(server_.serverPort());
    }
    QString Display() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server_.serverPort()); }
    // What the client sent after the handshake.
    const QByteArray& Received() const { return received_; }

private:
    void Read()
    {
        const QByteArray bytes = socket_->readAll();
        if (upgraded_) {
            received_ += bytes;
            return;
        }
        request_ += bytes;
        const qsizetype end = request_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray key;
        for (const QByteArray& line : request_.left(end).split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(line.indexOf(':') + 1).trimmed();
        upgraded_ = true;
        received_ = request_.mid(end + 4);
        QByteArray header("\x81\x7f", 2);
        char length[8];
        qToBigEndian(messageBytes_, length);
        header.append(length, 8);
        socket_->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: "
                       + websocket::AcceptValue(key) + "\r\n\r\n" + header);
        pieces_.start();
    }

    void SendPiece()
    {
        if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
            pieces_.stop();
            return;
        }
        // Only as fast as the client takes it.
        if (socket_->bytesToWrite() < bytesPerPiece_ * 4 && sent_ < messageBytes_) {
            const qint64 piece = qint64(std::min<quint64>(quint64(bytesPerPiece_), messageBytes_ - sent_));
            socket_->write(QByteArray(piece, 'a'));
            sent_ += quint64(piece);
        }
    }

    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QTimer pieces_;
    QByteArray request_;
    QByteArray received_;
    bool upgraded_ = false;
    quint64 messageBytes_;
    qint64 bytesPerPiece_;
    quint64 sent_ = 0;
};

// A message over the limit is refused on its announced length, the
// connection closed with "message too large", long before the time limit;
// a large message under the limit that takes long to arrive is cut short by
// the time limit, which runs while it arrives.
TEST_F(PixcliEndToEnd, LargeWebSocketMessagesAreBoundedByTheLimitAndTheTimeLimit)
{
    const QString address = server_.Url(QStringLiteral("/page.html"));
    {
        SCOPED_TRACE("over the limit");
        MessageSendingEndpoint endpoint(quint64(300) << 20, 64 * 1024);
        const QString file = Out(QStringLiteral("large.png"));
        const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file,
                                       QStringLiteral("/cdp=") + endpoint.Endpoint(), QStringLiteral("/ti=30")});
        const QString text =
            QStringLiteral(
                "The remote web engine at %1 broke the WebSocket protocol: message too large while loading \"%2\".")
                .arg(endpoint.Display(), address);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
        EXPECT_LT(run.elapsedMs, 20000);
        EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
        // The client said why, in a close frame (masked, as a client's are).
        EXPECT_TRUE(endpoint.Received().contains('\x88')) << "no close frame";
    }
    {
        SCOPED_TRACE("under the limit, slow");
        MessageSendingEndpoint endpoint(quint64(200) << 20, 64 * 1024);
        const QString file = Out(QStringLiteral("slow.png"));
        const PixcliOutcome run = Run({QStringLiteral("/u=") + address, QStringLiteral("/i=") + file,
                                       QStringLiteral("/cdp=") + endpoint.Endpoint(), QStringLiteral("/ti=3")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: Timeout!\n"));
        EXPECT_LT(run.elapsedMs, 15000);
        EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(QStringLiteral("Timeout!")), 0);
    }
}

}  // namespace
