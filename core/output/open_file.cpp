#include "output/open_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// A fixed program path: neither PATH nor any input chooses what runs.
const char* const kXdgOpen = "/usr/bin/xdg-open";

}  // namespace

void OpenImageFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)))
        return;
    // Platforms without desktop services (the offscreen one) open nothing;
    // ask the desktop's opener directly. The path is one argument of its
    // own: no shell parses it.
    QProcess::startDetached(QString::fromLatin1(kXdgOpen), {absolute});
}

QString SuccessMessageText(const QString& address, const QString& imageFile)
{
    return QStringLiteral("Site %1 was successfully saved as %2.").arg(address, imageFile);
}
