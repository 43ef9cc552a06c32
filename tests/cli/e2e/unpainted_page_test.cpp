// A picture that lacks part of its capture area says so: an image of the
// page that had not loaded when the page was drawn makes the run end with
// exit code 3 and a line on standard error, and "incomplete" in the list's
// JSON line and in the info file; a run whose picture lacks nothing is as it
// always was.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"
#include "support/pictures.h"

namespace {

const QString kIncompleteLine = QStringLiteral(
    "Pixcli: The picture is incomplete: 1 image of the capture area had not loaded when it was drawn.\n");

// A red box at the top, and below the first screen a lazy image whose
// address is given: the page's load does not wait for it, the capture asks
// for it and waits a while.
QByteArray LazyImagePage(const char* image, const char* script = "")
{
    return QByteArray(R"(<!doctype html><html><body style="margin:0;background:#fff"><script>)") + script +
           R"(</script>
<div id="top" style="width:200px;height:100px;background:#f00"></div>
<div style="height:1500px"></div>
<img loading="lazy" src=")"
           + image + R"(" width=100 height=100 style="display:block;background:#fff">
<div style="height:100px"></div>
</body></html>)";
}

class PixcliUnpaintedPage : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/never.html"), LazyImagePage("/never.png"));
        server_.Hang(QStringLiteral("/never.png"));
        server_.Serve(QStringLiteral("/loads.html"), LazyImagePage("/red.png"));
        server_.Serve(QStringLiteral("/red.png"), RedPixelPng(), "image/png");
        server_.Serve(QStringLiteral("/broken.html"), LazyImagePage("/missing.png"));
        // Pages whose scripts lie about their images.
        server_.Serve(QStringLiteral("/says-missing.html"),
                      LazyImagePage("/red.png", "Object.defineProperty(HTMLImageElement.prototype, 'complete', "
                                                "{get() { return false; }});"));
        server_.Serve(QStringLiteral("/says-none.html"),
                      LazyImagePage("/never.png", "Object.defineProperty(Document.prototype, 'images', "
                                                  "{get() { return []; }});"));
    }
};

TEST_F(PixcliUnpaintedPage, AnImageNotLoadedInTheAreaMakesTheRunIncomplete)
{
    struct Case {
        const char* name;
        const char* page;
        QStringList extra;
        int exitCode;
        bool incomplete;
        bool redImage;  // the image is drawn, red
    };
    const Case cases[] = {
        {"image that never comes", "/never.html", {}, 3, true, false},
        {"image that loads", "/loads.html", {}, 0, false, true},
        // A failed image is complete: drawn as the engine shows a broken one.
        {"image that fails", "/broken.html", {}, 0, false, false},
        // The image lies outside the element's box.
        {"image outside the area", "/never.html", {QStringLiteral("/el=#top")}, 0, false, false},
        // What the page's own scripts say of its images does not count.
        {"loaded image the page calls incomplete", "/says-missing.html", {}, 0, false, true},
        {"missing image the page hides", "/says-none.html", {}, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Out(QStringLiteral("out.png"));
        const QString info = Out(QStringLiteral("info.json"));
        QFile::remove(file);
        QFile::remove(info);
        const PixcliOutcome run = Run(
            QStringList{"/u=" + server_.Url(QLatin1String(c.page)), "/i=" + file, "/info=" + info, "/ti=60"} + c.extra);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.err, c.incomplete ? kIncompleteLine : QString());
        // The picture is made either way.
        const QImage picture = DecodeIndependently(file);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(Near(picture.pixel(50, 50), qRgb(255, 0, 0), 8));
        if (picture.height() > 1650)
            EXPECT_EQ(Near(picture.pixel(50, 1650), qRgb(255, 0, 0), 8), c.redImage);
        else
            EXPECT_EQ(picture.size(), QSize(200, 100));

        QFile infoFile(info);
        ASSERT_TRUE(infoFile.open(QIODevice::ReadOnly));
        const QJsonObject facts = QJsonDocument::fromJson(infoFile.readAll()).object();
        EXPECT_EQ(facts.value("outcome").toString(), c.incomplete ? "incomplete" : "captured");
        EXPECT_EQ(facts.value("error").toString(), c.incomplete ? kIncompleteLine.mid(8).chopped(1) : QString());
    }
}

TEST_F(PixcliUnpaintedPage, AListTellsTheIncompletePageByItsOutcome)
{
    const QString out = Out(QString());
    const QString list = WriteListFile(out, {
                                                "/u=" + server_.Url("/loads.html") + " /i=" + out + "loads.png",
                                                "/u=" + server_.Url("/never.html") + " /i=" + out + "never.png",
                                            });
    const PixcliOutcome run = Run({"/l=" + list, "/j=2", "/ti=60"});
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), 2u) << run.out.toStdString();
    EXPECT_EQ(reports.at(1).value("outcome").toString(), "captured");
    EXPECT_TRUE(reports.at(1).value("error").isNull());
    EXPECT_EQ(reports.at(2).value("outcome").toString(), "incomplete");
    EXPECT_EQ(reports.at(2).value("error").toString(), kIncompleteLine.mid(8).chopped(1));
    EXPECT_TRUE(run.err.contains("Pixcli: line 2: " + kIncompleteLine.mid(8))) << run.err.toStdString();
    // Its picture is written all the same; the list counts it as not captured.
    EXPECT_FALSE(DecodeIndependently(out + "never.png").isNull());
    EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
