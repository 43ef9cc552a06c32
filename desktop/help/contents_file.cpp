/*
 * Turns the text of a sitemap into a tree of entries in one pass over its tags, without building
 * an HTML document. UL tags move a stack of target lists, an OBJECT of the sitemap type collects
 * its PARAM tags into one entry, and the closing OBJECT appends that entry to the innermost list.
 * Tags out of place are tolerated, not reported.
 */
#include "help/contents_file.h"

#include <QRegularExpression>

namespace {

QString AttributeValue(const QString& tag, const QString& attribute)
{
    static const QRegularExpression pattern(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"));
    for (auto match = pattern.globalMatch(tag); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(1).compare(attribute, Qt::CaseInsensitive) == 0) {
            // One group takes part in each match: double-quoted, single-quoted or bare. The others
            // start at -1, so value="" is still found, as an empty value.
            for (int group = 2; group <= 4; ++group)
                if (found.capturedStart(group) >= 0)
                    return found.captured(group);
        }
    }
    return QString();
}

QString DecodeEntities(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // Last, so that text is decoded only once: "&amp;lt;" becomes "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

}  // namespace

std::vector<ContentsEntry> ParseContentsFile(const QByteArray& sitemap)
{
    std::vector<ContentsEntry> top;
    // The lists open at this point, innermost last. A <UL> opened right after
    // an entry holds that entry's children.
    std::vector<std::vector<ContentsEntry>*> lists;
    std::vector<ContentsEntry>* lastList = nullptr;  // where the last entry went
    bool inObject = false;
    ContentsEntry entry;

    static const QRegularExpression tags(QStringLiteral(R"re(<\s*(/?)\s*(\w+)([^>]*)>)re"));
    const QString text = QString::fromUtf8(sitemap);
    for (auto match = tags.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch tag = match.next();
        const bool closing = !tag.captured(1).isEmpty();
        const QString name = tag.captured(2).toLower();
        const QString attributes = tag.captured(3);
        if (name == QLatin1String("ul")) {
            if (closing) {
                if (!lists.empty())
                    lists.pop_back();
            } else if (lists.empty()) {
                lists.push_back(&top);
            } else if (lastList == lists.back() && !lastList->empty()) {
                // The pointer stays valid while this list is open: only the innermost list grows,
                // so the vector holding the parent entry is not reallocated.
                lists.push_back(&lastList->back().children);
            } else {
                // No entry precedes this list at its level, so its entries join the enclosing
                // list. Pushing that list again keeps the stack in step with the closing tag to
                // come.
                lists.push_back(lists.back());
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                inObject = AttributeValue(attributes, QStringLiteral("type"))
                               .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive)
                           == 0;
                // Starts clean for each object, since the last entry may have been moved from or
                // dropped.
                entry = ContentsEntry();
            } else if (inObject) {
                inObject = false;
                std::vector<ContentsEntry>* list = lists.empty() ? &top : lists.back();
                // An object that gave neither title nor page adds no entry, and lastList stays
                // where it was.
                if (!entry.name.isEmpty() || !entry.local.isEmpty()) {
                    list->push_back(std::move(entry));
                    lastList = list;
                }
            }
        } else if (name == QLatin1String("param") && inObject) {
            const QString parameter = AttributeValue(attributes, QStringLiteral("name"));
            const QString value = DecodeEntities(AttributeValue(attributes, QStringLiteral("value")));
            if (parameter.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
                entry.name = value;
            else if (parameter.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0)
                entry.local = value;
        }
    }
    return top;
}
