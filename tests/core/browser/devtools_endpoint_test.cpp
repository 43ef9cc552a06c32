#include "browser/devtools/devtools_endpoint.h"

#include <gtest/gtest.h>

namespace {

// Endpoints are outside input: only ws:// and http:// with a host and a port.
TEST(DevToolsEndpoint, TakesOnlyWebSocketAndHttpAddressesWithHostAndPort)
{
    for (const char* good : {"ws://127.0.0.1:9222/devtools/browser/8f2c", "http://127.0.0.1:9222",
                             "http://127.0.0.1:9222/", "http://[::1]:9222", "ws://grid.lan:4444/session/1/se/cdp",
                             "ws://fleet-3:3000?token=abc", " http://localhost:9222 "}) {
        EXPECT_TRUE(DevToolsEndpoint::Parse(QString::fromUtf8(good))) << good;
    }
    for (const char* bad :
         {"", "127.0.0.1:9222", "localhost:9222", "https://127.0.0.1:9222", "wss://127.0.0.1:9222/devtools/browser/1",
          "file:///tmp/x", "ftp://127.0.0.1:21", "javascript:alert(1)", "ws://127.0.0.1/devtools/browser/1",
          "http://127.0.0.1", "http://:9222", "http://127.0.0.1:0", "http://127.0.0.1:99999",
          "ws://user:secret@127.0.0.1:9222/devtools/browser/1", "http://127.0.0.1:9222/#frag", "http://127.0.0.1:92x2",
          "http://exa mple:9222"}) {
        EXPECT_FALSE(DevToolsEndpoint::Parse(QString::fromUtf8(bad))) << bad;
    }
}

TEST(DevToolsEndpoint, HttpEndpointAsksJsonVersionAndKeepsItsOwnHostAndPort)
{
    const auto endpoint = DevToolsEndpoint::Parse("http://10.0.0.7:9333/");
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(endpoint->NeedsDiscovery());
    EXPECT_EQ(endpoint->VersionUrl().toString(), "http://10.0.0.7:9333/json/version");
    EXPECT_EQ(DevToolsEndpoint::Parse("http://10.0.0.7:9333/fleet?token=t")->VersionUrl().toString(),
              "http://10.0.0.7:9333/fleet/json/version?token=t");

    // The browser names itself as it sees itself (here: behind a tunnel);
    // only the path is taken, on the endpoint's own host and port.
    const auto socket = endpoint->SocketUrl(
        R"({"Browser":"HeadlessChrome/156","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/browser/ab-12"})");
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->toString(), "ws://10.0.0.7:9333/devtools/browser/ab-12");

    for (const char* reply :
         {"", "not json", "[]", R"({"webSocketDebuggerUrl":""})",
          R"({"webSocketDebuggerUrl":"wss://127.0.0.1:9222/devtools/browser/1"})",
          R"({"webSocketDebuggerUrl":"http://127.0.0.1:9222/devtools/browser/1"})", R"({"webSocketDebuggerUrl":42})"}) {
        EXPECT_FALSE(endpoint->SocketUrl(reply)) << reply;
    }
}

TEST(DevToolsEndpoint, WebSocketEndpointIsUsedAsGivenAndShownWithoutPathOrQuery)
{
    const auto endpoint = DevToolsEndpoint::Parse("ws://fleet-3:3000/devtools/browser/1?token=secret");
    ASSERT_TRUE(endpoint);
    EXPECT_FALSE(endpoint->NeedsDiscovery());
    EXPECT_EQ(endpoint->SocketUrl()->toString(), "ws://fleet-3:3000/devtools/browser/1?token=secret");
    EXPECT_EQ(endpoint->Display(), "ws://fleet-3:3000");
}

}  // namespace
