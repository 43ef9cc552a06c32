/*
 * Assembles the help as a list of lines that is joined at the end: a fixed introduction, one
 * section for each heading of the option table, then exit codes and examples. OptionLines lays out
 * the rows of one group in table order, so a new row shows up without a change here, while a row
 * whose group has no heading is left out. The exit codes are plain text and have to be kept in
 * step with PixcliExitCode by hand.
 */
#include "docs/help_page.h"

#include <QStringList>

#include "options/option_table.h"

namespace {

// Where the help texts begin; a longer option stands on a line of its own.
constexpr int kHelpColumn = 18;
// Decides only where the repeat note goes; the help texts themselves are neither wrapped nor
// measured.
constexpr int kLineWidth = 80;

QStringList OptionLines(OptionGroup group)
{
    QStringList lines;
    for (const OptionRow& row : PixcliOptionTable()) {
        if (row.group != group)
            continue;
        const QString written = QStringLiteral("  ") + WrittenForm(row);
        const QString help = QString(row.help);
        // At least two blanks must part the option from its help. With a column of 18, a form of
        // 16 characters, its two leading blanks included, still shares the line; one of 17 does
        // not.
        if (written.size() + 2 > kHelpColumn) {
            lines << written;
            lines << QString(kHelpColumn, u' ') + help;
        } else {
            lines << written.leftJustified(kHelpColumn) + help;
        }
        if (row.kind == OptionKind::RepeatableValue) {
            const QString again = QStringLiteral("(may be given more than once)");
            // The note has 29 characters and a blank before it, so it stays on the line when that
            // holds at most 50.
            if (lines.last().size() + 1 + again.size() <= kLineWidth)
                lines.last() += u' ' + again;
            else
                lines << QString(kHelpColumn, u' ') + again;
        }
    }
    return lines;
}

}  // namespace

QString HelpPage()
{
    QStringList lines{
        QStringLiteral("Usage: Pixcli /u=ADDRESS [/i=FILE] [OPTION]..."),
        QStringLiteral("       Pixcli /l=LIST [/j=N] [OPTION]..."),
        QStringLiteral("       Pixcli --help | -h | --version"),
        QString(),
        QStringLiteral("Loads a web page or a local HTML file in a headless browser and saves it as a"),
        QStringLiteral("picture. When the run fails, the image file holds the reason (a message image)."),
        QString(),
        QStringLiteral("Options are written as shown: a slash, the name and, for a value, \"=\" and the"),
        QStringLiteral("value (in double quotes when it holds blanks). Names ignore letter case; when an"),
        QStringLiteral("option is given twice, the first counts; a misspelt option is ignored."),
    };
    for (const OptionGroupHeading& heading : OptionGroupHeadings()) {
        lines << QString() << heading.title + u':';
        lines << OptionLines(heading.group);
    }
    lines << QString() << QStringLiteral("Exit codes:")
          << QStringLiteral("  0               the page was captured and every output made (list: all pages)")
          << QStringLiteral("  1               the run failed; the image file tells why (list: any page)")
          << QStringLiteral("  2               the command line is unusable: no argument, or a failed check")
          << QStringLiteral("  3               every output made, but part of the page could not be painted")
          << QStringLiteral("  128+N           ended by signal N: 130 for Ctrl-C, 143 for SIGTERM");
    lines << QString() << QStringLiteral("Examples:")
          << QStringLiteral("  Pixcli /u=https://example.com/ /i=example.png")
          << QStringLiteral("  Pixcli /u=example.com /i=page.jpg /t=thumb.jpg /w=200 /cf=3000 /ti=30")
          << QStringLiteral("  Pixcli /l=pages.txt /j=4 /ti=30 > report.jsonl");
    lines << QString() << QStringLiteral("The manual page tells the rest: man Pixcli");
    return lines.join(u'\n') + u'\n';
}
