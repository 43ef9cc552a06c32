// The DevTools message reader and router: the engine's byte stream, in
// pieces of varying size, cut into messages and routed to the calls waiting
// for their replies and to the listeners of events. Some handlers close the
// connection or send another call from inside their reply, as the browser
// control does. Every handler must run exactly once, whatever arrives.

#include <QCoreApplication>
#include <QJsonObject>

#include <array>
#include <memory>

#include "browser/devtools/devtools_connection.h"
#include "fuzz/fuzz_transport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto owned = std::make_unique<FuzzTransport>();
    FuzzTransport* transport = owned.get();
    DevToolsConnection connection(std::move(owned));

    // Replies answer ids 1 to 6 in the order they are made here.
    std::array<int, 8> answered{};
    const auto count = [&answered](int slot) {
        return [&answered, slot](const DevToolsReply& reply) {
            FUZZ_CHECK(++answered[size_t(slot)] == 1);
            FUZZ_CHECK(reply.ok || !reply.error.isEmpty());
        };
    };
    connection.Call("Target.setAutoAttach", {{"autoAttach", true}}, {}, count(1));
    connection.Call("Page.enable", {}, "SESSION", count(2));
    connection.CallForData("Page.captureScreenshot", {{"format", "png"}}, "SESSION", [&](const DevToolsReply& reply) {
        count(3)(reply);
        FUZZ_CHECK(!reply.result.contains("data"));
    });
    connection.Call("Runtime.evaluate", {}, "SESSION", [&](const DevToolsReply& reply) {
        count(4)(reply);
        connection.Close();  // the engine goes while a reply is handled
    });
    connection.Call("Page.getFrameTree", {}, "SESSION", [&](const DevToolsReply& reply) {
        count(5)(reply);
        // A call made from inside a reply gets its own answer, or fails.
        connection.Call("Page.navigate", {}, "SESSION", count(7));
    });
    connection.Call("Target.createTarget", {}, {}, count(6));
    int events = 0;
    QObject::connect(&connection, &DevToolsConnection::EventReceived,
                     [&](const QString&, const QString& method, const QJsonObject&) {
                         ++events;
                         if (method == QLatin1String("Inspector.detached"))
                             connection.Close();
                     });

    // The pieces the stream arrives in follow from its length, so a seed of
    // real messages is read as it came and its mutations in other cuts.
    const std::vector<qsizetype> pieces{qsizetype(1 + size % 5), 4096, 1, qsizetype(7 + size % 61), 65536};
    transport->Feed(bytes, pieces);

    // The engine goes away: every call still waiting fails now, once.
    connection.Close();
    QCoreApplication::processEvents();
    for (int slot = 1; slot <= 6; ++slot)
        FUZZ_CHECK(answered[size_t(slot)] == 1);
    FUZZ_CHECK(answered[7] <= 1);
    FUZZ_CHECK(answered[5] == 0 || answered[7] == 1);
    FUZZ_CHECK(connection.PendingCount() == 0);
    return 0;
}
