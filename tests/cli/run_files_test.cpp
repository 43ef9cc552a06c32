// A list run's own files are never written over each other, nor over a
// page's picture: names compare by the file they reach (links, "..", a
// relative name) where it exists, by their absolute path where it does not.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "list/run_files.h"
#include "support/files.h"

namespace {

// Each row sets the names of one run and expects either no message or the exact text for the pair
// that clashes. An empty name stands for a file the run was not given and clashes with nothing.
TEST(CliRunFiles, TwoNamesOfOneFileClashByInodeOrPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    ASSERT_TRUE(WriteText(at("list.txt"), "/u=a\n"));
    ASSERT_TRUE(QFile::link(at("list.txt"), at("list-link.txt")));
    // The folder has to exist, or "sub/../list.txt" would not reach the list through the file
    // system.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

    // Builds the expected message. The names appear as the options gave them, not resolved, so a
    // link is reported under its own name.
    const auto same = [](const char* one, const QString& first, const char* other, const QString& second) {
        return QStringLiteral("%1 \"%2\" and %3 \"%4\" are the same file: the run would overwrite it.")
            .arg(QLatin1String(one), first, QLatin1String(other), second);
    };
    const struct {
        QString list;
        QString report;
        QString failed;
        QString clash;  // empty: none
    } cases[] = {
        {at("list.txt"), at("sheet.html"), at("failed.txt"), {}},
        {"-", at("sheet.html"), at("failed.txt"), {}},
        {at("list.txt"), {}, at("list.txt"), same("The list", at("list.txt"), "the failed list", at("list.txt"))},
        {at("list.txt"),
         {},
         at("list-link.txt"),
         same("The list", at("list.txt"), "the failed list", at("list-link.txt"))},
        {at("list.txt"),
         {},
         at("sub/../list.txt"),
         same("The list", at("list.txt"), "the failed list", at("sub/../list.txt"))},
        {at("list.txt"), at("list.txt"), {}, same("The list", at("list.txt"), "the contact sheet", at("list.txt"))},
        // Files not there yet compare by their path.
        {at("list.txt"), at("run.html"), at("sub/../run.html"),
         same("The contact sheet", at("run.html"), "the failed list", at("sub/../run.html"))},
        {at("list.txt"), at("run.html"), at("run_files"),
         same("The folder of previews", at("run_files"), "the failed list", at("run_files"))},
    };
    // The preview folder takes its name from the contact sheet: "run.html" gives "run_files", so a
    // failed list of that name clashes although no option names the folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed.toStdString());
        ListOptions options;
        options.list = c.list;
        options.reportFile = c.report;
        options.failedFile = c.failed;
        EXPECT_EQ(TRunFiles(options).Clash(), c.clash);
    }
}

// Only the list is written to disk. The contact sheet and the failed list do not exist yet, so a
// page's picture can match them by path alone, even when it is spelled with "./".
TEST(CliRunFiles, PagePictureOnARunFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteText(dir.filePath("list.txt"), "/u=a\n"));
    ListOptions options;
    options.list = dir.filePath("list.txt");
    options.reportFile = dir.filePath("ok.png");
    options.failedFile = dir.filePath("failed.txt");
    // One object answers for several pages; the run's names are given once, at construction.
    const TRunFiles files(options);
    // The relative name holds only while the current directory stays the same, so it is made right
    // before its use. The message must repeat it in this relative form.
    const QString cwdList = QDir::current().relativeFilePath(dir.filePath("list.txt"));
    EXPECT_EQ(files.ClashWithPage(dir.filePath("ok.png")),
              QStringLiteral("The file \"%1\" is the contact sheet of the run!").arg(dir.filePath("ok.png")));
    EXPECT_EQ(files.ClashWithPage(cwdList), QStringLiteral("The file \"%1\" is the list of the run!").arg(cwdList));
    EXPECT_EQ(files.ClashWithPage(dir.filePath("./failed.txt")),
              QStringLiteral("The file \"%1\" is the failed list of the run!").arg(dir.filePath("./failed.txt")));
    // A name that matches none of the run's files gives an empty string, which means the page may
    // be written.
    EXPECT_EQ(files.ClashWithPage(dir.filePath("other.png")), QString());
}

}  // namespace
