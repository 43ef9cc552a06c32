/*
 * Turns the result of one page into a line of JSON. PageReportLine joins fixed keys with the
 * report's values, takes the outcome's word from OutcomeWord and lets PageInfoFields add the last
 * fields.
 */
#include "list/page_report.h"

#include "page_info.h"

// PageReportLine puts the word between quotes as it is, so a word must need no JSON escape.
QString OutcomeWord(PageOutcome outcome)
{
    switch (outcome) {
    case PageOutcome::Captured:
        return QStringLiteral("captured");
    case PageOutcome::Failed:
        return QStringLiteral("failed");
    case PageOutcome::Unusable:
        return QStringLiteral("unusable");
    case PageOutcome::Incomplete:
        return QStringLiteral("incomplete");
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a number.
    return QStringLiteral("failed");
}

QString PageReportLine(const PageReport& report)
{
    // Joined, not filled in with arg(): a "%1" in an address stays as it is.
    return QStringLiteral("{\"line\":") + QString::number(report.line) + QStringLiteral(",\"address\":")
           + JsonTextOrNull(report.address) + QStringLiteral(",\"image\":") + JsonTextOrNull(report.imageFile)
           + QStringLiteral(",\"thumbnail\":") + JsonTextOrNull(report.thumbFile) + QStringLiteral(",\"outcome\":\"")
           + OutcomeWord(report.outcome) + QStringLiteral("\",\"error\":") + JsonTextOrNull(report.error)
           + QStringLiteral(",\"ms\":") + QString::number(report.milliseconds) + PageInfoFields(report.info)
           + QStringLiteral("}\n");
}
