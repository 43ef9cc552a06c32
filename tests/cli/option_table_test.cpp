/*
 * Holds the option table against everything made from it or written about it: the help page, the
 * manual page, the bash completion and the help book. Option names are pulled out of each text
 * with a pattern and compared with the table's names as sorted lists, so a failure shows both
 * sides. The built documents are read from the build folder and the book from the source folder,
 * so the build must have made them before the tests run. The last test runs the completion script
 * in a real bash.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "docs/bash_completion.h"
#include "docs/help_page.h"
#include "options/option_table.h"

namespace {

// Names keep their case here while Matches() lowers what it finds, so the comparisons hold only
// for a table written in lower case.
QSet<QString> TableNames()
{
    QSet<QString> names;
    for (const OptionRow& row : PixcliOptionTable())
        names << QString(row.name);
    return names;
}

// A file that cannot be read gives an empty text, which then fails the comparisons for want of
// names.
QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every match of the pattern's first group.
QSet<QString> Matches(const QString& text, const QString& pattern)
{
    QSet<QString> found;
    // The multiline option lets ^ and $ match at every line of the text, not just at its two ends.
    QRegularExpressionMatchIterator it =
        QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1).toLower();
    return found;
}

QString Between(const QString& text, const QString& from, const QString& to)
{
    // The part returned includes the opening mark and stops before the closing one. If either is
    // missing it is empty, so a renamed heading shows up as a document without options.
    const qsizetype start = text.indexOf(from);
    const qsizetype end = text.indexOf(to, start + 1);
    return start < 0 || end < 0 ? QString() : text.mid(start, end - start);
}

std::string Shown(const QSet<QString>& names)
{
    // A QSet has no fixed order; sorting makes equal sets give equal strings.
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(u' ').toStdString();
}

TEST(CliOptionTable, RowsAreWhole)
{
    QSet<QString> seen;
    for (const OptionRow& row : PixcliOptionTable()) {
        const std::string name = QString(row.name).toStdString();
        EXPECT_TRUE(row.name.startsWith(u'/')) << name;
        // Names are compared without case, because the command line does not tell /T from /t.
        EXPECT_FALSE(seen.contains(QString(row.name).toLower())) << name << " twice";
        seen << QString(row.name).toLower();
        EXPECT_NE(row.store, nullptr) << name;
        EXPECT_FALSE(row.help.isEmpty()) << name;
        // A flag takes no value, so it has no value syntax to show, and any other kind must have
        // one. The same goes for completion below: there is nothing to complete after a flag.
        EXPECT_EQ(row.kind == OptionKind::Flag, row.syntax.isEmpty()) << name;
        EXPECT_TRUE(row.kind != OptionKind::Flag || row.completion == ValueCompletion::None) << name;
    }
}

// The help page, the manual page, the completion and the help book's
// Pixcli page name exactly the options of the table.
TEST(CliOptionTable, EveryDocumentNamesExactlyTheTablesOptions)
{
    const QSet<QString> table = TableNames();

    const QSet<QString> help = Matches(HelpPage(), QStringLiteral(R"(^  (/[a-z][a-z-]*)(?:[= ]|$))"));
    EXPECT_EQ(Shown(help), Shown(table)) << "--help";

    // The manual page as scdoc made it, its options section from the build.
    const QString manual = ReadText(QStringLiteral(PIX_BINARY_DIR "/cli/Pixcli.1.scd"));
    ASSERT_FALSE(manual.isEmpty());
    // The placeholder still being there would mean that the build did not insert the options
    // section.
    EXPECT_FALSE(manual.contains(QStringLiteral("@OPTIONS@")));
    // Only the options section is searched, since options named elsewhere in the manual would hide
    // one missing from the section itself.
    const QSet<QString> manualOptions = Matches(Between(manual, QStringLiteral("\n# OPTIONS"),
                                                        QStringLiteral("\n# LIST MODE")),
                                                QStringLiteral(R"(^\*(/[a-z][a-z-]*)[=*])"));
    EXPECT_EQ(Shown(manualOptions), Shown(table)) << "manual page";
    const QString page = ReadText(QStringLiteral(PIX_BINARY_DIR "/cli/Pixcli.1"));
    // \fB switches to bold in the roff source, which is how the built page sets an option's name.
    for (const QString& name : table)
        EXPECT_TRUE(page.contains(QStringLiteral("\\fB") + name))
            << name.toStdString() << " missing from the built manual page";

    const QString completion = ReadText(QStringLiteral(PIX_BINARY_DIR "/cli/Pixcli.bash-completion"));
    EXPECT_EQ(completion, BashCompletionScript()) << "the installed completion is made from the table";
    // Takes the word list between the quotes of the script's options variable. If it is not found,
    // value(0) gives an empty string and the comparison below fails instead of the test crashing.
    const QString offered = Matches(completion, QStringLiteral(R"(local options='([^']*)')")).values().value(0);
    EXPECT_EQ(Shown(Matches(offered, QStringLiteral(R"((/[a-z][a-z-]*)=?)"))), Shown(table)) << "completion";

    const QString book = ReadText(QStringLiteral(PIX_SOURCE_DIR "/desktop/help/book/pixcli.html"));
    const QSet<QString> bookOptions = Matches(Between(book, QStringLiteral("<h2>Options</h2>"),
                                                      QStringLiteral("</table>")),
                                              QStringLiteral(R"(<code>(/[a-z][a-z-]*)[=<])"));
    EXPECT_EQ(Shown(bookOptions), Shown(table)) << "help book";
}

TEST(CliOptionTable, HelpPageShowsEveryGroupExitCodesAndExamples)
{
    const QString help = HelpPage();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: Pixcli /u=ADDRESS")));
    EXPECT_TRUE(help.endsWith(u'\n'));
    EXPECT_FALSE(help.contains(u'\r'));
    EXPECT_FALSE(help.contains(QStringLiteral("Please click OK")));
    qsizetype last = 0;
    for (const char* heading :
         {"\nPage:\n", "\nSteering the page:\n", "\nPicture:\n", "\nThumbnail and crops:\n", "\nAfter saving:\n",
          "\nMessage image:\n", "\nMany pages and remote engine:\n", "\nExit codes:\n", "\nExamples:\n"}) {
        // A missing heading gives -1 and fails. The max() below then keeps the last good position,
        // so one missing heading does not upset the checks of those after it.
        const qsizetype at = help.indexOf(QString::fromLatin1(heading));
        EXPECT_GT(at, last) << heading;
        last = std::max(last, at);
    }
    EXPECT_EQ(help.count(QStringLiteral("\n  Pixcli /")), 3) << "three examples";
    for (const QString& line : help.split(u'\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

// Completes in a real bash, as the shell calls the function.
TEST(CliOptionTable, CompletionOffersOptionsAndFileNames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "no bash";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("shots")));
    for (const char* name : {"shots/a.png", "shots/b.jpg", "pages.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString script = folder.filePath(QStringLiteral("Pixcli"));
    {
        // The inner block closes the file, which writes out its buffer before bash reads the
        // script.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BashCompletionScript().toUtf8());
    }
    // The cases cover names, typed in either case and offered in lower case, and values. File
    // names are offered after /i=, /T= and /l=, but not after /u=, although pages.txt would match
    // "pa".
    const struct {
        const char* line;
        const char* offered;  // sorted, one a line
    } cases[] = {
        {"Pixcli /i", "/i=\n/ih=\n/info=\n/insecure\n/iw=\n"},
        {"Pixcli /u=x.html /T", "/t=\n/tc\n/ti=\n/transparent\n/tz=\n"},
        {"Pixcli /cd", "/cdp=\n"},
        {"Pixcli /i=shots/", "shots/a.png\nshots/b.jpg\n"},
        {"Pixcli /T=sh", "shots\n"},
        {"Pixcli /l=pa", "pages.txt\n"},
        {"Pixcli /u=pa", ""},
        {"Pixcli /zz", ""},
    };
    for (const auto& c : cases) {
        QProcess bash;
        bash.setWorkingDirectory(folder.path());
        // After the -c text, the first argument becomes $0, so the script is $1 and the typed line
        // $2. COMP_POINT puts the cursor at the end of the line. With no offers printf still
        // prints an empty line, which grep removes; grep then reports failure, and the closing
        // true hides that.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("-c"),
                    QStringLiteral("source \"$1\"; COMP_LINE=\"$2\"; COMP_POINT=${#COMP_LINE}; _Pixcli; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | grep -v '^$'; true"),
                    QStringLiteral("bash"), script, QString::fromLatin1(c.line)});
        ASSERT_TRUE(bash.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()).toStdString(), c.offered) << c.line;
    }
}

}  // namespace
