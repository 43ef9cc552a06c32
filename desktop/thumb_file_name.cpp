#include "thumb_file_name.h"

namespace {

const QString kSmall = QStringLiteral("_small");
const QString kDefaultExtension = QStringLiteral(".jpg");

QString WithDefaultExtension(const QString& name)
{
    return FileExtension(name).isEmpty() ? name + kDefaultExtension : name;
}

// The extension is replaced where it ends the name. Replacing its first
// occurrence anywhere in the path would also hit a folder such as
// "/web.png/", aiming the thumbnail at a folder that does not exist.
QString StemOf(const QString& fileName)
{
    return fileName.left(fileName.size() - FileExtension(fileName).size());
}

}  // namespace

QString FileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0)
        return {};
    return fileName.mid(dot);
}

QString ThumbNameForCapture(const QString& imageFile, const QString& address)
{
    QString name;
    if (!imageFile.isEmpty()) {
        const QString extension = FileExtension(imageFile);
        name = extension.isEmpty() ? imageFile : StemOf(imageFile) + kSmall + extension;
    } else {
        name = address;
        name.remove(u'.');
    }
    return WithDefaultExtension(name);
}

QString ThumbNameForDialog(const QString& thumbFile, const QString& imageFile)
{
    QString name = thumbFile;
    if (name.isEmpty())
        name = FileExtension(imageFile).isEmpty() ? imageFile : StemOf(imageFile) + kSmall;
    return WithDefaultExtension(name);
}
