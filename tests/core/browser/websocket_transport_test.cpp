#include "browser/devtools/devtools_connection.h"
#include "browser/devtools/websocket_transport.h"
#include "support/remote_engine.h"
#include "support/test_http_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// The WebSocket transport against a browser that runs by itself, reached as
// a user names it: its ws:// address or its http:// one.

namespace {

constexpr int kDeadlineMs = 60000;

struct Client {
    explicit Client(const QString& endpoint)
    {
        const std::optional<DevToolsEndpoint> parsed = DevToolsEndpoint::Parse(endpoint);
        EXPECT_TRUE(parsed) << endpoint.toStdString();
        auto owned = std::make_unique<WebSocketTransport>(*parsed);
        transport = owned.get();
        connection = std::make_unique<DevToolsConnection>(std::move(owned));
        QObject::connect(connection.get(), &DevToolsConnection::Disconnected, [this] { disconnected = true; });
    }

    // Calls method and waits for its answer.
    DevToolsReply Call(const QString& method, const QJsonObject& params = {})
    {
        std::optional<DevToolsReply> answer;
        connection->Call(method, params, {}, [&](const DevToolsReply& reply) { answer = reply; });
        EXPECT_TRUE(WaitUntil([&] { return answer.has_value(); }, kDeadlineMs)) << method.toStdString();
        return answer.value_or(DevToolsReply::Failure("no answer"));
    }

    WebSocketTransport* transport;
    std::unique_ptr<DevToolsConnection> connection;
    bool disconnected = false;
};

class WebSocketTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = engine.Start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    RemoteEngine engine;
};

TEST_F(WebSocketTransportTest, SpeaksToTheBrowserByEitherAddress)
{
    for (const QString& endpoint : {engine.SocketEndpoint(), engine.HttpEndpoint(), engine.HttpEndpoint() + "/"}) {
        SCOPED_TRACE(endpoint.toStdString());
        Client client(endpoint);
        // Sent before the socket is open: it waits and goes out once it is.
        const DevToolsReply version = client.Call("Browser.getVersion");
        ASSERT_TRUE(version.ok) << version.error.toStdString();
        EXPECT_TRUE(version.result.value("product").toString().contains("Chrome"));
        const DevToolsReply wrong = client.Call("No.suchMethod");
        EXPECT_FALSE(wrong.ok);
        EXPECT_TRUE(client.transport->IsOpen());
    }
}

// A browser killed, frozen or never there: the connection ends, every call
// waiting fails, and the reason names the engine and where it was.
TEST_F(WebSocketTransportTest, BrowserThatGoesAwayEndsTheConnectionInBoundedTime)
{
    const QString display = QStringLiteral("127.0.0.1:%1").arg(engine.Port());
    {
        SCOPED_TRACE("killed");
        Client client(engine.SocketEndpoint());
        ASSERT_TRUE(client.Call("Browser.getVersion").ok);
        // Frozen first, so that the call is surely still waiting when the
        // browser is killed.
        engine.Freeze(true);
        std::optional<DevToolsReply> waiting;
        client.connection->Call("Browser.getVersion", {}, {}, [&](const DevToolsReply& reply) { waiting = reply; });
        RunEventLoopFor(200);
        engine.Kill();
        ASSERT_TRUE(WaitUntil([&] { return client.disconnected; }, 15000));
        ASSERT_TRUE(waiting.has_value());
        EXPECT_FALSE(waiting->ok);
        EXPECT_TRUE(client.transport->Failure().contains(display)) << client.transport->Failure().toStdString();
    }
    {
        SCOPED_TRACE("nothing listens");
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::ClosedPort());
        for (const QString& scheme : {QStringLiteral("ws://"), QStringLiteral("http://")}) {
            Client client(scheme + closed + "/devtools/browser/x");
            EXPECT_FALSE(client.Call("Browser.getVersion").ok);
            EXPECT_TRUE(client.disconnected);
            EXPECT_TRUE(client.transport->Failure().contains("cannot be reached"))
                << client.transport->Failure().toStdString();
        }
    }
}

TEST(WebSocketTransport, FrozenBrowserCountsAsGoneAfterTheSilenceLimit)
{
    RemoteEngine engine;
    const QString why = engine.Start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    Client client(engine.SocketEndpoint());
    client.transport->SetSilenceLimit(3000);
    ASSERT_TRUE(client.Call("Browser.getVersion").ok);
    engine.Freeze(true);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitUntil([&] { return client.disconnected; }, 30000));
    EXPECT_TRUE(client.transport->Failure().contains("stopped answering")) << client.transport->Failure().toStdString();
    engine.Freeze(false);
}

// A call passes its deadline: the connection probes the browser with a
// short deadline. A browser that answers the probe only lets that call fail
// with its own text; one that answers nothing is given up for lost, every
// call failing with it, and the text says it stopped answering.
TEST(WebSocketTransport, CallPastItsDeadlineProbesTheBrowser)
{
    RemoteEngine engine;
    const QString why = engine.Start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    {
        SCOPED_TRACE("frozen for a second");
        Client client(engine.SocketEndpoint());
        client.connection->ProbeWhenUnanswered(3000);
        ASSERT_TRUE(client.Call("Browser.getVersion").ok);
        engine.Freeze(true);
        std::optional<DevToolsReply> late;
        client.connection->Call(
            "Browser.getVersion", {}, {}, [&](const DevToolsReply& reply) { late = reply; }, 500);
        RunEventLoopFor(1000);
        EXPECT_FALSE(late.has_value()) << "failed before the probe was answered";
        engine.Freeze(false);
        ASSERT_TRUE(WaitUntil([&] { return late.has_value(); }, 10000));
        EXPECT_FALSE(late->ok);
        EXPECT_EQ(late->error, QStringLiteral("The web engine did not answer Browser.getVersion within 0.5 s"));
        EXPECT_FALSE(client.disconnected);
        EXPECT_TRUE(client.Call("Browser.getVersion").ok);
    }
    {
        SCOPED_TRACE("frozen for good");
        Client client(engine.SocketEndpoint());
        client.connection->ProbeWhenUnanswered(2000);
        ASSERT_TRUE(client.Call("Browser.getVersion").ok);
        engine.Freeze(true);
        QElapsedTimer clock;
        clock.start();
        std::optional<DevToolsReply> waiting;
        client.connection->Call(
            "Browser.getVersion", {}, {}, [&](const DevToolsReply& reply) { waiting = reply; }, 1000);
        ASSERT_TRUE(WaitUntil([&] { return client.disconnected; }, 20000));
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_TRUE(waiting.has_value());
        EXPECT_FALSE(waiting->ok);
        EXPECT_TRUE(client.transport->StoppedAnswering());
        EXPECT_EQ(client.transport->Failure(),
                  QStringLiteral("The browser at ws://127.0.0.1:%1 stopped answering.").arg(engine.Port()));
        engine.Freeze(false);
    }
}

// Something else on the port: no browser's /json/version, no WebSocket.
TEST(WebSocketTransport, EndpointThatIsNoBrowserIsRefusedWithItsReason)
{
    TestHttpServer server;
    server.Serve("/json/version", R"({"webSocketDebuggerUrl":"wss://127.0.0.1:1/x"})", "application/json");
    Client discovered(server.Url("/"));
    EXPECT_FALSE(discovered.Call("Browser.getVersion").ok);
    EXPECT_TRUE(discovered.transport->Failure().contains("names no DevTools WebSocket"))
        << discovered.transport->Failure().toStdString();

    Client direct(QStringLiteral("ws://127.0.0.1:%1/devtools/browser/x").arg(server.Port()));
    EXPECT_FALSE(direct.Call("Browser.getVersion").ok);
    EXPECT_TRUE(direct.disconnected);
}

}  // namespace
