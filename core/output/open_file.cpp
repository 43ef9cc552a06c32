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
    QProcess opener;
    opener.setProgram(QString::fromLatin1(kXdgOpen));
    opener.setArguments({absolute});
    // The opener and the viewer it starts outlive us: they must not hold our
    // standard streams. A script reading our output would otherwise wait for
    // the viewer to close, and an opener writing to a pipe closed after we
    // ended would die before it started the viewer.
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();
}

QString SuccessMessageText(const QString& address, const QString& imageFile)
{
    return QStringLiteral("Site %1 was successfully saved as %2.").arg(address, imageFile);
}
