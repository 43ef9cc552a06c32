/*
 * Takes write access to a folder away and gives it back, by the immutable mark for root and by
 * permissions for other users. Two flags remember which way succeeded, so only that one is undone.
 */
#include "support/read_only_folder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool SetImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first, so that the folder's other attributes are kept.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

// The old permissions are read before the body changes them.
ReadOnlyFolder::ReadOnlyFolder(QString path) : path_(std::move(path)), old_(QFile::permissions(path_))
{
    if (::geteuid() == 0) {
        immutable_ = SetImmutable(path_, true);
    } else {
        chmodded_ = QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ExeGroup);
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    Release();
}

void ReadOnlyFolder::Release()
{
    if (immutable_)
        SetImmutable(path_, false);
    if (chmodded_)
        QFile::setPermissions(path_, old_);
    // With both flags cleared, the destructor does nothing after an earlier Release.
    immutable_ = false;
    chmodded_ = false;
}

bool ReadOnlyFolder::IsReadOnly() const
{
    QFile probe(QDir(path_).filePath(QStringLiteral(".probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}
