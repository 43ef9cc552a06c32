#include "output/open_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void OpenImageFile(const QString& path)
{
    // A file URL reaches the opener as one argument: no shell sees the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString SuccessMessageText(const QString& address, const QString& imageFile)
{
    return QStringLiteral("Site %1 was successfully saved as %2.").arg(address, imageFile);
}
