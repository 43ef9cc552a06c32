#include "list/page_report.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString JsonText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("null");
    // The array's brackets off, the escaped string stays.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString OutcomeWord(PageOutcome outcome)
{
    switch (outcome) {
    case PageOutcome::Captured:
        return QStringLiteral("captured");
    case PageOutcome::Failed:
        return QStringLiteral("failed");
    case PageOutcome::Unusable:
        return QStringLiteral("unusable");
    }
    return QStringLiteral("failed");
}

QString PageReportLine(const PageReport& report)
{
    // Joined, not filled in with arg(): a "%1" in an address stays as it is.
    return QStringLiteral("{\"line\":") + QString::number(report.line) + QStringLiteral(",\"address\":")
           + JsonText(report.address) + QStringLiteral(",\"image\":") + JsonText(report.imageFile)
           + QStringLiteral(",\"thumbnail\":") + JsonText(report.thumbFile) + QStringLiteral(",\"outcome\":\"")
           + OutcomeWord(report.outcome) + QStringLiteral("\",\"error\":") + JsonText(report.error)
           + QStringLiteral(",\"ms\":") + QString::number(report.milliseconds) + QStringLiteral("}\n");
}
