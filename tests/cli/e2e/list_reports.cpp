#include "cli/e2e/list_reports.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

QString WriteListFile(const QString& folder, const QStringList& lines)
{
    const QString path = QDir(folder).filePath(QStringLiteral("list.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    return path;
}

std::map<int, QJsonObject> ListReports(const PixcliOutcome& run)
{
    std::map<int, QJsonObject> reports;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        EXPECT_TRUE(document.isObject()) << "not a report: " << line.toStdString();
        const QJsonObject report = document.object();
        EXPECT_EQ(report.keys(), (QStringList{"address", "error", "final_address", "image", "line", "ms", "outcome",
                                              "status", "thumbnail", "title"}));
        const int number = report.value("line").toInt();
        EXPECT_EQ(reports.count(number), 0u) << "line " << number << " reported twice";
        reports[number] = report;
    }
    return reports;
}
