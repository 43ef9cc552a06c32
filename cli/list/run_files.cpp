/*
 * Finds out whether two names lead to one file before a run writes to them. The constructor notes
 * the run's own files with their identities, Clash compares these with each other, and
 * ClashWithPage compares a page's path with them.
 */
#include "list/run_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString FileIdentity(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        // Written into, never replaced: two files may share one.
        if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
            return {};
        // The words "inode" and "path" keep the two kinds of identity from ever being equal.
        return QStringLiteral("inode %1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
    }
    // stat() follows links, so a link whose target does not exist yet ends up here and is known by
    // that target.
    const QFileInfo info(path);
    const QString named = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    return QStringLiteral("path ") + QDir::cleanPath(named);
}

TRunFiles::TRunFiles(const ListOptions& options)
{
    const auto add = [this](const char* role, const QString& path) {
        files_.push_back({QString::fromLatin1(role), path, FileIdentity(path)});
    };
    if (options.list != u"-")
        add("the list", options.list);
    if (!options.reportFile.isEmpty()) {
        add("the contact sheet", options.reportFile);
        // As the sheet names it: FILE_files beside FILE.html.
        const QFileInfo sheet(options.reportFile);
        // For "out/a.b.html" this is "out/a.b_files": only the last suffix is dropped.
        add("the folder of previews", QDir(sheet.path()).filePath(sheet.completeBaseName() + QStringLiteral("_files")));
    }
    if (!options.failedFile.isEmpty())
        add("the failed list", options.failedFile);
}

QString TRunFiles::Clash() const
{
    for (size_t one = 0; one < files_.size(); ++one) {
        for (size_t other = one + 1; other < files_.size(); ++other) {
            // An empty identity equals another empty one, so it must be passed over before the
            // comparison counts.
            if (files_[one].identity.isEmpty() || files_[one].identity != files_[other].identity)
                continue;
            QString first = files_[one].role;
            first[0] = first[0].toUpper();
            // All texts go into one arg() call, so a "%2" within a path is not filled in.
            return QStringLiteral("%1 \"%2\" and %3 \"%4\" are the same file: the run would overwrite it.")
                .arg(first, files_[one].path, files_[other].role, files_[other].path);
        }
    }
    return {};
}

QString TRunFiles::ClashWithPage(const QString& path) const
{
    // The run's files are made as it goes: each is looked at again.
    const QString identity = FileIdentity(path);
    // A file made since the constructor ran has changed from a path to an inode identity, so the
    // stored one would no longer match.
    for (const File& file : files_)
        if (!identity.isEmpty() && FileIdentity(file.path) == identity)
            return QStringLiteral("The file \"%1\" is %2 of the run!").arg(path, file.role);
    return {};
}
