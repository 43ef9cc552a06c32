/*
 * Turns the option table into scdoc text as a list of blocks, each a heading or an option with its
 * tab-indented description, joined by blank lines. The table is walked once for each heading, so
 * rows keep their table order within a group. Table texts go in unescaped and must therefore be
 * valid scdoc markup.
 */
#include "docs/manual_options.h"

#include <QStringList>

#include "options/option_table.h"

namespace {

// "*/u=*_ADDRESS_", "*/o*".
QString EntryHeading(const OptionRow& row)
{
    if (row.kind == OptionKind::Flag)
        return u'*' + row.name + u'*';
    QString syntax = QString(row.syntax);
    // A syntax of several words is shown as it is written.
    if (!syntax.startsWith(u'"'))
        syntax = u'_' + syntax + u'_';
    return u'*' + row.name + QStringLiteral("=*") + syntax;
}

QString Indented(const QString& text)
{
    // The tab goes before each line, not just the first, so that the whole text stays in the
    // option's indented body.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line.prepend(u'\t');
    return lines.join(u'\n');
}

}  // namespace

QString ManualOptionsSection()
{
    QStringList parts{QStringLiteral("# OPTIONS")};
    for (const OptionGroupHeading& heading : OptionGroupHeadings()) {
        parts << QStringLiteral("## ") + heading.title;
        for (const OptionRow& row : PixcliOptionTable()) {
            if (row.group != heading.group)
                continue;
            // A row without a manual text falls back on its one-line help, which gets the full
            // stop here. Manual texts are read as Latin-1, so a UTF-8 character beyond ASCII would
            // come out as several wrong ones.
            QString text = row.manual ? QString::fromLatin1(row.manual) : QString(row.help) + u'.';
            if (row.kind == OptionKind::RepeatableValue)
                text += QStringLiteral(" May be given more than once; every one counts.");
            parts << EntryHeading(row) + u'\n' + Indented(text);
        }
    }
    parts << QStringLiteral("## OTHER")
          << QStringLiteral("*--help*, *-h*\n\tPrint the help page on standard output and exit with 0.")
          << QStringLiteral("*--version*\n\tPrint the program's name and version and exit with 0.");
    return parts.join(QStringLiteral("\n\n")) + u'\n';
}
