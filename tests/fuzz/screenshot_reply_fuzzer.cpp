// The screenshot-data extractor: a reply whose base64 "data" is cut out of
// the raw message and decoded without parsing it as JSON. Whatever the
// message, the caller must get exactly what parsing the whole message as
// JSON would give: the result without "data", and the data decoded.

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

#include "browser/devtools/devtools_connection.h"
#include "fuzz/fuzz_transport.h"

namespace {

// What the reply to call 1 must be, read the slow and obvious way.
struct Expected {
    bool answered = false;
    bool ok = false;
    QJsonObject result;
    QByteArray data;
};

Expected ReadTheSlowWay(const QByteArray& message)
{
    Expected expected;
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isObject())
        return expected;
    const QJsonObject object = document.object();
    if (!object.value("id").isDouble() || object.value("id").toInt() != 1)
        return expected;
    expected.answered = true;
    if (object.contains("error"))
        return expected;
    expected.ok = true;
    expected.result = object.value("result").toObject();
    if (expected.result.contains("data")) {
        expected.data = QByteArray::fromBase64(expected.result.value("data").toString().toLatin1());
        expected.result.remove("data");
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    auto owned = std::make_unique<FuzzTransport>();
    FuzzTransport* transport = owned.get();
    DevToolsConnection connection(std::move(owned));

    std::optional<DevToolsReply> reply;
    connection.CallForData("Page.captureScreenshot", {{"format", "png"}}, "SESSION", [&](const DevToolsReply& r) {
        FUZZ_CHECK(!reply);
        reply = r;
    });
    // Call 2 wants no data: a reply to it is never cut.
    connection.Call("Page.enable", {}, "SESSION", [](const DevToolsReply& r) { FUZZ_CHECK(r.data.isEmpty()); });

    emit transport->MessageReceived(message);

    const Expected expected = ReadTheSlowWay(message);
    FUZZ_CHECK(reply.has_value() == expected.answered);
    if (reply) {
        FUZZ_CHECK(reply->ok == expected.ok);
        FUZZ_CHECK(reply->result == expected.result);
        FUZZ_CHECK(reply->data == expected.data);
    }
    return 0;
}
