#include "browser/devtools/devtools_connection.h"
#include "browser/page/navigation_address.h"
#include "browser/page/net_errors.h"
#include "support/wait_until.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A transport the test speaks for the browser.
class ScriptedTransport final : public DevToolsTransport {
public:
    void Send(const QByteArray& message) override { sent.push_back(QJsonDocument::fromJson(message).object()); }
    void Close() override
    {
        if (!open)
            return;
        open = false;
        emit Closed();
    }
    bool IsOpen() const override { return open; }
    void Receive(const QJsonObject& message) { emit MessageReceived(QJsonDocument(message).toJson()); }
    void ReceiveText(const QByteArray& message) { emit MessageReceived(message); }

    std::vector<QJsonObject> sent;
    bool open = true;
};

struct Harness {
    Harness()
    {
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        connection = std::make_unique<DevToolsConnection>(std::move(owned));
    }
    ScriptedTransport* transport;
    std::unique_ptr<DevToolsConnection> connection;
};

TEST(DevToolsConnection, RoutesRepliesByIdAndEventsBySession)
{
    Harness h;
    std::vector<QString> answered;
    h.connection->Call("A.first", {}, {},
                       [&](const DevToolsReply& r) { answered.push_back("first " + r.result.value("v").toString()); });
    h.connection->Call("B.second", {{"x", 1}}, "S1", [&](const DevToolsReply& r) {
        answered.push_back("second " + QString::number(r.ok) + " " + r.error);
    });
    ASSERT_EQ(h.transport->sent.size(), 2u);
    EXPECT_EQ(h.transport->sent[1].value("sessionId").toString(), "S1");
    EXPECT_EQ(h.transport->sent[1].value("params").toObject().value("x").toInt(), 1);
    const int firstId = h.transport->sent[0].value("id").toInt();
    const int secondId = h.transport->sent[1].value("id").toInt();
    EXPECT_NE(firstId, secondId);

    QString eventSession;
    QObject::connect(h.connection.get(), &DevToolsConnection::EventReceived,
                     [&](const QString& session, const QString& method, const QJsonObject&) {
                         eventSession = session + " " + method;
                     });
    // Answers out of order; an error names the method.
    h.transport->Receive({{"id", secondId}, {"error", QJsonObject{{"message", "No such thing"}}}, {"sessionId", "S1"}});
    h.transport->Receive({{"method", "Page.loadEventFired"}, {"sessionId", "S2"}, {"params", QJsonObject{}}});
    h.transport->Receive({{"id", firstId}, {"result", QJsonObject{{"v", "ok"}}}});
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0], "second 0 B.second failed: No such thing");
    EXPECT_EQ(answered[1], "first ok");
    EXPECT_EQ(eventSession, "S2 Page.loadEventFired");
    EXPECT_EQ(h.connection->PendingCount(), 0);
}

TEST(DevToolsConnection, BrowserGoingAwayFailsEveryPendingCallAtOnce)
{
    Harness h;
    QStringList errors;
    for (const char* method : {"Page.navigate", "Runtime.evaluate", "Page.captureScreenshot"})
        h.connection->Call(method, {}, {}, [&](const DevToolsReply& r) { errors << r.error; });
    bool disconnected = false;
    QObject::connect(h.connection.get(), &DevToolsConnection::Disconnected, [&] { disconnected = true; });
    h.transport->Close();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].contains("Page.navigate"));
    EXPECT_TRUE(errors[1].contains("Runtime.evaluate"));
    EXPECT_TRUE(errors[2].contains("Page.captureScreenshot"));
    EXPECT_TRUE(disconnected);

    // A call after the end fails too, from the event loop.
    QString late;
    h.connection->Call("Page.reload", {}, {}, [&](const DevToolsReply& r) { late = r.error; });
    EXPECT_TRUE(late.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !late.isEmpty(); }, 5000));
    EXPECT_TRUE(late.contains("Page.reload"));
}

TEST(DevToolsConnection, UnansweredCallFailsAtItsDeadline)
{
    Harness h;
    QString error;
    h.connection->Call(
        "Runtime.evaluate", {}, {}, [&](const DevToolsReply& r) { error = r.error; }, 50);
    ASSERT_TRUE(WaitUntil([&] { return !error.isEmpty(); }, 5000));
    EXPECT_TRUE(error.contains("Runtime.evaluate"));
    // A reply arriving after the deadline reaches nobody.
    h.transport->Receive({{"id", h.transport->sent[0].value("id").toInt()}, {"result", QJsonObject{}}});
    EXPECT_EQ(h.connection->PendingCount(), 0);
}

TEST(DevToolsConnection, DataRepliesArriveDecodedAndOutsideTheResult)
{
    Harness h;
    const QByteArray bytes("\x00\xff\x10picture\x00", 11);
    std::vector<DevToolsReply> replies;
    const auto keep = [&](const DevToolsReply& r) { replies.push_back(r); };
    const int picture = h.connection->CallForData("Page.captureScreenshot", {}, "S1", keep);
    const int escaped = h.connection->CallForData("Page.captureScreenshot", {}, "S1", keep);
    const int failed = h.connection->CallForData("Page.captureScreenshot", {}, "S1", keep);
    const int plain = h.connection->Call("IO.read", {}, {}, keep);
    QJsonObject eventParams;
    QObject::connect(h.connection.get(), &DevToolsConnection::EventReceived,
                     [&](const QString&, const QString&, const QJsonObject& params) { eventParams = params; });

    h.transport->Receive({{"id", picture},
                          {"result", QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())}, {"extra", 7}}},
                          {"sessionId", "S1"}});
    // Text the quick path does not take (an escaped slash) is read all the same.
    h.transport->ReceiveText("{\"id\":" + QByteArray::number(escaped) + ",\"result\":{\"data\":\"AAE\\/\"}}");
    h.transport->Receive({{"id", failed}, {"error", QJsonObject{{"message", "Unable to capture screenshot"}}}});
    h.transport->Receive({{"id", plain}, {"result", QJsonObject{{"data", "AAE/"}, {"eof", true}}}});
    h.transport->Receive(
        {{"method", "Page.screencastFrame"}, {"sessionId", "S1"}, {"params", QJsonObject{{"data", "AAE/"}}}});

    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].data, bytes);
    EXPECT_FALSE(replies[0].result.contains("data"));
    EXPECT_EQ(replies[0].result.value("extra").toInt(), 7);
    EXPECT_TRUE(replies[1].ok);
    EXPECT_EQ(replies[1].data, QByteArray("\x00\x01\x3f", 3));
    EXPECT_FALSE(replies[2].ok);
    EXPECT_EQ(replies[2].error, "Page.captureScreenshot failed: Unable to capture screenshot");
    // Other replies and events keep their data field as it came.
    EXPECT_EQ(replies[3].result.value("data").toString(), "AAE/");
    EXPECT_TRUE(replies[3].data.isEmpty());
    EXPECT_EQ(eventParams.value("data").toString(), "AAE/");
    EXPECT_EQ(h.connection->PendingCount(), 0);
}

// A frame's picture comes in its own field; a frame drawn without one (no
// picture taken) arrives as it came.
TEST(DevToolsConnection, FramePicturesArriveDecodedFromTheirOwnField)
{
    Harness h;
    const QByteArray bytes("\x89PNG\x00frame", 9);
    std::vector<DevToolsReply> replies;
    const auto keep = [&](const DevToolsReply& r) { replies.push_back(r); };
    const auto frame = [&] {
        return h.connection->CallForData("HeadlessExperimental.beginFrame", {}, "S1", keep,
                                         DevToolsConnection::kDefaultDeadlineMs,
                                         DevToolsConnection::DataField::Screenshot);
    };
    const int picture = frame();
    const int none = frame();
    const int escaped = frame();
    // A screenshot's call takes "data" only.
    const int capture = h.connection->CallForData("Page.captureScreenshot", {}, "S1", keep);

    h.transport->Receive(
        {{"id", picture},
         {"result", QJsonObject{{"hasDamage", true}, {"screenshotData", QString::fromLatin1(bytes.toBase64())}}}});
    h.transport->Receive({{"id", none}, {"result", QJsonObject{{"hasDamage", false}}}});
    h.transport->ReceiveText("{\"id\":" + QByteArray::number(escaped)
                             + ",\"result\":{\"hasDamage\":true,\"screenshotData\":\"AAE\\/\"}}");
    h.transport->Receive({{"id", capture}, {"result", QJsonObject{{"screenshotData", "AAE/"}}}});

    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].data, bytes);
    EXPECT_FALSE(replies[0].result.contains("screenshotData"));
    EXPECT_TRUE(replies[0].result.value("hasDamage").toBool());
    EXPECT_TRUE(replies[1].ok);
    EXPECT_TRUE(replies[1].data.isEmpty());
    EXPECT_FALSE(replies[1].result.value("hasDamage").toBool(true));
    EXPECT_EQ(replies[2].data, QByteArray("\x00\x01\x3f", 3));
    EXPECT_TRUE(replies[3].data.isEmpty());
    EXPECT_EQ(replies[3].result.value("screenshotData").toString(), "AAE/");
    EXPECT_EQ(h.connection->PendingCount(), 0);
}

TEST(NavigationAddress, TypedTextBecomesAnAddress)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("page.html");
    QFile(file).open(QIODevice::WriteOnly);
    const QString relative = QDir::current().relativeFilePath(file);
    const std::vector<std::pair<QString, QString>> cases{
        {"http://example.org/a", "http://example.org/a"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"about:blank", "about:blank"},
        {"data:text/html,hi", "data:text/html,hi"},
        {"file:///tmp/x.html", "file:///tmp/x.html"},
        {"example.org/page", "http://example.org/page"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {file, QUrl::fromLocalFile(file).toString()},
        {relative, QUrl::fromLocalFile(file).toString()},
        {folder.path(), "http://" + folder.path()},  // a folder is not a page file
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(NavigationAddress(typed), expected) << typed.toStdString();
}

TEST(NetErrorNumber, NamesGiveChromiumNumbers)
{
    EXPECT_EQ(NetErrorNumber("net::ERR_CONNECTION_REFUSED"), -102);
    EXPECT_EQ(NetErrorNumber("net::ERR_NAME_NOT_RESOLVED"), -105);
    EXPECT_EQ(NetErrorNumber("net::ERR_FILE_NOT_FOUND"), -6);
    EXPECT_EQ(NetErrorNumber("net::ERR_SOMETHING_NEW"), -2);
}

}  // namespace
