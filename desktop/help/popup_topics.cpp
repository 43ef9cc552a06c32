/*
 * Makes one pass over the lines, gathering them into paragraphs and those into an entry, which
 * enters the map only once it is closed.
 */
#include "help/popup_topics.h"

#include <QStringList>

#include <optional>

QMap<int, QString> ParsePopupTopics(const QByteArray& topicFile)
{
    QMap<int, QString> topics;
    std::optional<int> number;
    QStringList paragraphs;
    QString paragraph;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            paragraphs << paragraph;
        paragraph.clear();
    };
    const auto endEntry = [&] {
        endParagraph();
        // Text gathered without a valid number is dropped; a repeated number replaces the earlier
        // text.
        if (number)
            topics.insert(*number, paragraphs.join(QStringLiteral("\n\n")));
        number.reset();
        paragraphs.clear();
    };

    const QString text = QString::fromUtf8(topicFile);
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        // The size test comes first, so line[6] exists when read; ".topics 5" counts as ordinary
        // text.
        if (line.startsWith(QLatin1String(".topic"), Qt::CaseInsensitive) && (line.size() == 6 || line[6].isSpace())) {
            endEntry();
            bool ok = false;
            const int value = line.mid(6).trimmed().toInt(&ok);
            if (ok)
                number = value;
            continue;
        }
        if (line.isEmpty()) {
            endParagraph();
            continue;
        }
        if (!paragraph.isEmpty())
            paragraph += u' ';
        paragraph += line;
    }
    // No header follows the last entry, so it is closed here.
    endEntry();
    return topics;
}
