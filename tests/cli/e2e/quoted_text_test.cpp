// A user's text quoted in a message (an address, a file name) stays as it
// was typed, placeholders and all: "%1", "%01", "%s" or "%d" in it are not
// filled in by the values that follow. In the message image, on standard
// error and in a list's report line.

#include <gtest/gtest.h>

#include <QJsonObject>

#include "cli/e2e/list_reports.h"
#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

const char* const kTypedTexts[] = {"%1", "%01", "%s", "%d", "%2%1", "%99"};

QString NavigateErrorText(const QString& url)
{
    return QStringLiteral("Unable to retrieve data from \"") + url + QStringLiteral("\"! Error Code: 404.");
}

TEST_F(PixcliEndToEnd, AddressWithPlaceholdersIsQuotedAsTyped)
{
    for (const char* typed : kTypedTexts) {
        SCOPED_TRACE(typed);
        const QString url = server_.Url(QStringLiteral("/missing.html?q=") + QLatin1String(typed));
        const QString file = Out(QStringLiteral("error.png"));
        const PixcliOutcome run = Run({QStringLiteral("/u=") + url, QStringLiteral("/i=") + file});
        const QString text = NavigateErrorText(url);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("Pixcli: ") + text + u'\n');
        EXPECT_SAME_PIXELS(DecodeIndependently(file), ExpectedMessageImage(text), 0);
    }
}

TEST_F(PixcliEndToEnd, ListReportsQuoteAddressesAndFileNamesAsTyped)
{
    QStringList lines;
    for (const char* typed : kTypedTexts) {
        const QString url = server_.Url(QStringLiteral("/missing.html?q=") + QLatin1String(typed));
        lines << "/u=" + url + " /i=" + Out(QString::number(lines.size() + 1) + ".png");
    }
    // A file another line writes already, its name holding placeholders.
    const QString shared = Out(QStringLiteral("x%1%01y.png"));
    lines << "/u=" + server_.Url("/missing.html") + " \"/i=" + shared + "\"";
    lines << "/u=" + server_.Url("/missing.html?again") + " \"/i=" + shared + "\"";
    const PixcliOutcome run = Run({QStringLiteral("/l=") + WriteListFile(dir_.path(), lines), QStringLiteral("/j=2")});
    EXPECT_EQ(run.exitCode, 1);
    const std::map<int, QJsonObject> reports = ListReports(run);
    ASSERT_EQ(reports.size(), std::size(kTypedTexts) + 2) << run.out.toStdString();
    for (int line = 1; line <= int(std::size(kTypedTexts)); ++line) {
        SCOPED_TRACE(line);
        const QString url = server_.Url(QStringLiteral("/missing.html?q=") + QLatin1String(kTypedTexts[line - 1]));
        EXPECT_EQ(reports.at(line).value("address").toString(), url);
        EXPECT_EQ(reports.at(line).value("error").toString(), NavigateErrorText(url));
        EXPECT_TRUE(run.err.contains(QStringLiteral("Pixcli: line ") + QString::number(line) + QStringLiteral(": ")
                                     + NavigateErrorText(url) + u'\n'))
            << run.err.toStdString();
    }
    const int last = int(std::size(kTypedTexts)) + 2;
    EXPECT_EQ(reports.at(last).value("outcome").toString(), QStringLiteral("unusable"));
    EXPECT_EQ(reports.at(last).value("error").toString(),
              QStringLiteral("The file \"") + shared + QStringLiteral("\" is written by line ")
                  + QString::number(last - 1) + QStringLiteral(" already!"));
}

}  // namespace
