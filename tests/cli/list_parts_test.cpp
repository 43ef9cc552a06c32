/*
 * Checks two pieces of a list run: how a line of the list is split into arguments, and how the
 * report on one page becomes a line of JSON. The report test fills one report and changes it step
 * by step, so its later checks build on the values set before. It looks at the raw text for field
 * order and line ends, and parses the line again to compare values.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "options/argument_splitter.h"
#include "list/page_report.h"

namespace {

// A list's line is split as the command line is.
TEST(CliListLine, SplitsAsTheCommandLineIs)
{
    // Quotes group text without being part of it, even in the middle of an argument: /u=a"b c"d
    // gives /u=ab cd. A bare pair of quotes gives an empty argument, and a quote left open runs to
    // the end of the line.
    const struct {
        const char16_t* line;
        QStringList arguments;
    } cases[] = {
        {u"/u=a.html /i=a.png", {"/u=a.html", "/i=a.png"}},
        {u"  \t/u=a.html\t\t/c  ", {"/u=a.html", "/c"}},
        {u"\"/i=my pictures/a.png\" /c", {"/i=my pictures/a.png", "/c"}},
        {u"/dt=\"date time\"", {"/dt=date time"}},
        {u"/u=a\"b c\"d", {"/u=ab cd"}},
        {u"/u=x \"\" /c", {"/u=x", "", "/c"}},
        {u"/u=x \"/i=open", {"/u=x", "/i=open"}},
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(QStringView(c.line)), c.arguments) << QString::fromUtf16(c.line).toStdString();
}

TEST(CliPageReport, OneLineOfJsonWithItsFieldsInOrder)
{
    PageReport report;
    report.line = 7;
    // The %1 would be replaced if the line were built by filling placeholders one after another;
    // the quotes and the backslash need JSON escapes.
    report.address = "http://h/a?x=\"1\"&p=%1\\";
    report.imageFile = "/tmp/é a.png";
    report.outcome = PageOutcome::Failed;
    report.error = "Unable to retrieve data\nat once";
    report.milliseconds = 1234;
    const QString line = PageReportLine(report);
    EXPECT_TRUE(line.endsWith(u'\n'));
    EXPECT_EQ(line.count(u'\n'), 1);
    EXPECT_TRUE(line.startsWith("{\"line\":7,\"address\":")) << line.toStdString();
    // Order is compared in the raw text because a parsed QJsonObject does not keep the order of
    // its keys.
    EXPECT_LT(line.indexOf("\"image\""), line.indexOf("\"thumbnail\""));
    EXPECT_LT(line.indexOf("\"outcome\""), line.indexOf("\"error\""));

    const QJsonObject read = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_EQ(read.value("address").toString(), report.address);
    EXPECT_EQ(read.value("image").toString(), report.imageFile);
    // A missing key would read as undefined, for which isNull() is false, so this also proves that
    // the key is written.
    EXPECT_TRUE(read.value("thumbnail").isNull());
    EXPECT_EQ(read.value("outcome").toString(), "failed");
    EXPECT_EQ(read.value("error").toString(), report.error);
    EXPECT_EQ(read.value("ms").toInteger(), 1234);

    report.outcome = PageOutcome::Unusable;
    EXPECT_TRUE(PageReportLine(report).contains("\"outcome\":\"unusable\""));
    report.outcome = PageOutcome::Captured;
    report.error.clear();
    EXPECT_TRUE(PageReportLine(report).contains("\"outcome\":\"captured\",\"error\":null,"));

    // What happened to the page follows ms; none is null.
    EXPECT_TRUE(
        PageReportLine(report).endsWith(",\"ms\":1234,\"title\":null,\"final_address\":null,\"status\":null}\n"));
    report.info = PageInfo{QStringLiteral("Ä \"%1\""), QStringLiteral("http://h/b"), 404};
    const QJsonObject info = QJsonDocument::fromJson(PageReportLine(report).toUtf8()).object();
    EXPECT_EQ(info.value("title").toString(), report.info.title);
    EXPECT_EQ(info.value("final_address").toString(), "http://h/b");
    EXPECT_EQ(info.value("status").toInt(), 404);
    EXPECT_LT(PageReportLine(report).indexOf("\"ms\""), PageReportLine(report).indexOf("\"title\""));
}

}  // namespace
