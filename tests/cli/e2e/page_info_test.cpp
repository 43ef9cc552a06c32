// What a script learns of a page beside its picture: its title, its address
// after redirects and the top document's HTTP status, in the JSON line of a
// list and in the info file of a single run.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"

namespace {

class PixcliPageInfo : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve("/final.html", "<!doctype html><title>Arrived \"here\"</title><p>final</p>");
        server_.Redirect("/moved", "/final.html?x=1");
        server_.Serve("/gone.html", "<!doctype html><title>Gone</title><p>gone</p>", "text/html", 404);
    }

    QJsonObject ReadInfo(const QString& file)
    {
        QFile info(file);
        EXPECT_TRUE(info.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = info.readAll();
        EXPECT_TRUE(bytes.endsWith('\n'));
        EXPECT_EQ(bytes.count('\n'), 1);
        return QJsonDocument::fromJson(bytes).object();
    }
};

TEST_F(PixcliPageInfo, ListLinesTellTitleFinalAddressAndStatus)
{
    const QString out = Out(QString());
    const QString closed = QStringLiteral("http://127.0.0.1:%1/page.html").arg(TestHttpServer::ClosedPort());
    const QString list = WriteListFile(out, {
                                                "/u=" + server_.Url("/moved") + " /i=" + out + "moved.png",
                                                "/u=" + server_.Url("/gone.html") + " /i=" + out + "gone.png",
                                                "/u=" + closed + " /i=" + out + "closed.png",
                                                "/u=" + server_.Url("/final.html") + " /i=" + out + "bad.png /w=x",
                                            });
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/ti=60"});
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 4u) << run.out.toStdString();

    const QJsonObject& moved = reports.at(1);
    EXPECT_EQ(moved.value("outcome").toString(), "captured");
    EXPECT_EQ(moved.value("address").toString(), server_.Url("/moved"));
    EXPECT_EQ(moved.value("title").toString(), "Arrived \"here\"");
    EXPECT_EQ(moved.value("final_address").toString(), server_.Url("/final.html?x=1"));
    EXPECT_EQ(moved.value("status").toInt(), 200);

    const QJsonObject& gone = reports.at(2);
    EXPECT_EQ(gone.value("outcome").toString(), "failed");
    EXPECT_EQ(gone.value("final_address").toString(), server_.Url("/gone.html"));
    EXPECT_EQ(gone.value("status").toInt(), 404);

    // No answer, and no page at all: nothing to tell.
    for (const int line : {3, 4}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(reports.at(line).value("title").isNull());
        EXPECT_TRUE(reports.at(line).value("final_address").isNull());
        EXPECT_TRUE(reports.at(line).value("status").isNull());
    }
}

TEST_F(PixcliPageInfo, InfoFileOfASingleRun)
{
    const QString info = Out("info.json");
    const PixcliOutcome moved = Run({"/u=" + server_.Url("/moved"), "/i=" + Out("moved.png"), "/info=" + info});
    EXPECT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    const QJsonObject read = ReadInfo(info);
    EXPECT_EQ(read.keys(), (QStringList{"address", "error", "final_address", "image", "outcome", "status", "title"}));
    EXPECT_EQ(read.value("outcome").toString(), "captured");
    EXPECT_EQ(read.value("image").toString(), Out("moved.png"));
    EXPECT_EQ(read.value("title").toString(), "Arrived \"here\"");
    EXPECT_EQ(read.value("final_address").toString(), server_.Url("/final.html?x=1"));
    EXPECT_EQ(read.value("status").toInt(), 200);
    EXPECT_TRUE(read.value("error").isNull());

    // A failed run writes it too, with its error.
    const PixcliOutcome gone = Run({"/u=" + server_.Url("/gone.html"), "/i=" + Out("gone.png"), "/info=" + info});
    EXPECT_EQ(gone.exitCode, 1);
    const QJsonObject failed = ReadInfo(info);
    EXPECT_EQ(failed.value("outcome").toString(), "failed");
    EXPECT_EQ(failed.value("status").toInt(), 404);
    EXPECT_EQ(failed.value("final_address").toString(), server_.Url("/gone.html"));
    EXPECT_FALSE(failed.value("error").toString().isEmpty());

    // A file it may not replace fails the run, with a line that names it.
    const PixcliOutcome folder = Run({"/u=" + server_.Url("/final.html"), "/i=" + Out("f.png"), "/info=" + Out("")});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_TRUE(folder.err.contains("The info file")) << folder.err.toStdString();
}

}  // namespace
