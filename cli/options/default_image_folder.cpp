#include "options/default_image_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The folders the system keeps its programs in. Whoever may write there (the
// administrator) must not find pictures appearing among the programs.
bool IsSystemProgramFolder(const QString& folder)
{
    static const QStringList kFolders{QStringLiteral("/bin"),           QStringLiteral("/sbin"),
                                      QStringLiteral("/usr/bin"),       QStringLiteral("/usr/sbin"),
                                      QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
                                      QStringLiteral("/usr/games"),     QStringLiteral("/usr/local/games")};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return kFolders.contains(canonical.isEmpty() ? QDir::cleanPath(folder) : canonical);
}

// Whether a folder could be made in the folder, or its nearest existing
// parent, by this user.
bool CanCreateIn(const QString& folder)
{
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return false;
        existing = parent;
    }
    return QFileInfo(existing).isDir() && ::access(QFile::encodeName(existing).constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString ImageFolderIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("My Web Images"));
}

QString DefaultImageFolder(const QString& programFolder)
{
    const QString beside = ImageFolderIn(programFolder);
    if (QFileInfo(beside).isDir() || (!IsSystemProgramFolder(programFolder) && CanCreateIn(programFolder)))
        return beside;
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::home().filePath(QStringLiteral("Pictures"));
    return ImageFolderIn(pictures);
}
