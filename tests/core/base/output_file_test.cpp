// What a written file does to what stands at its name: a regular file is
// replaced and keeps its mode, a device or a FIFO is written into, a link
// stays and its target takes the file, anything else is refused.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "base/atomic_file_writer.h"
#include "base/capture_error.h"
#include "base/output_file.h"
#include "support/files.h"

namespace {

struct Status {
    bool exists = false;
    mode_t type = 0;
    mode_t permissions = 0;
};

Status StatusOf(const QString& path, bool followLink = false)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if ((followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return {};
    return {true, mode_t(status.st_mode & S_IFMT), mode_t(status.st_mode & 07777)};
}

// Closes a descriptor the test opened.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A character device that swallows what is written: a copy of /dev/null
// where the test may make one (as root), else the far side of a
// pseudo-terminal, whose bytes the test reads back.
struct CharacterDevice {
    QString path;
    Fd master;
    Fd slave;

    explicit CharacterDevice(const QString& folder)
    {
        const QString copy = QDir(folder).filePath("null");
        if (::mknod(QFile::encodeName(copy).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            path = copy;
            return;
        }
        char name[256] = {};
        if (::openpty(&master.fd, &slave.fd, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
};

TEST(OutputFile, EachKindAtTheNameIsReplacedWrittenIntoOrRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    CharacterDevice device(dir.path());
    ASSERT_FALSE(device.path.isEmpty());

    ASSERT_TRUE(WriteText(at("kept-mode"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(at("kept-mode")).constData(), 0640), 0);
    ASSERT_TRUE(WriteText(at("target"), "old target"));
    ASSERT_TRUE(QFile::link(at("target"), at("link")));
    ASSERT_TRUE(QFile::link(at("made-by-link"), at("dangling")));
    ASSERT_TRUE(QFile::link(device.path, at("device-link")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo-unread")).constData(), 0600), 0);
    Fd fifoReader{::open(QFile::encodeName(at("fifo")).constData(), O_RDONLY | O_NONBLOCK)};
    ASSERT_GE(fifoReader.fd, 0);
    Fd socket{::socket(AF_UNIX, SOCK_STREAM, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(at("socket"));
    std::strncpy(address.sun_path, socketName.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    const struct {
        QString path;
        bool written;
        QString reason;
        std::function<void()> check;
    } cases[] = {
        {at("new"), true, {}, [&] { EXPECT_EQ(ReadAll(at("new")), "bytes"); }},
        {at("kept-mode"),
         true,
         {},
         [&] {
             EXPECT_EQ(ReadAll(at("kept-mode")), "bytes");
             EXPECT_EQ(StatusOf(at("kept-mode")).permissions, mode_t(0640));
         }},
        {at("link"),
         true,
         {},
         [&] {
             EXPECT_EQ(StatusOf(at("link")).type, mode_t(S_IFLNK)) << "the link stays";
             EXPECT_EQ(ReadAll(at("target")), "bytes");
         }},
        {at("dangling"),
         true,
         {},
         [&] {
             EXPECT_EQ(StatusOf(at("dangling")).type, mode_t(S_IFLNK));
             EXPECT_EQ(ReadAll(at("made-by-link")), "bytes");
         }},
        {device.path,
         true,
         {},
         [&] {
             EXPECT_EQ(StatusOf(device.path).type, mode_t(S_IFCHR)) << "the device survives";
             if (device.master.fd >= 0) {
                 char got[16] = {};
                 EXPECT_EQ(::read(device.master.fd, got, sizeof(got)), 5);
                 EXPECT_EQ(QByteArray(got, 5), "bytes");
             }
         }},
        {at("device-link"),
         true,
         {},
         [&] {
             EXPECT_EQ(StatusOf(at("device-link")).type, mode_t(S_IFLNK));
             EXPECT_EQ(StatusOf(device.path).type, mode_t(S_IFCHR));
         }},
        {at("fifo"),
         true,
         {},
         [&] {
             EXPECT_EQ(StatusOf(at("fifo")).type, mode_t(S_IFIFO));
             char got[16] = {};
             EXPECT_EQ(::read(fifoReader.fd, got, sizeof(got)), 5);
             EXPECT_EQ(QByteArray(got, 5), "bytes");
         }},
        // Nobody would ever read it: refused at once, not waited for.
        {at("fifo-unread"), false, "No such device or address",
         [&] { EXPECT_EQ(StatusOf(at("fifo-unread")).type, mode_t(S_IFIFO)); }},
        {at("folder"), false, "Is a directory", [&] { EXPECT_EQ(StatusOf(at("folder")).type, mode_t(S_IFDIR)); }},
        {at("socket"), false, "It is neither a file, a device nor a FIFO",
         [&] { EXPECT_EQ(StatusOf(at("socket")).type, mode_t(S_IFSOCK)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (device.master.fd >= 0 && c.path == at("device-link"))
            continue;  // the pseudo-terminal's bytes are read by its own case
        const Result<void> written = WriteOutputFile(c.path, "bytes");
        EXPECT_EQ(bool(written), c.written) << written.FailureText().toStdString();
        EXPECT_EQ(written.FailureText(), c.reason);
        c.check();
    }
    // No temporary file is left anywhere.
    EXPECT_EQ(FolderEntries(dir.path()).filter(".tmp").size() + FolderEntries(dir.path()).filter("~").size(), 0)
        << FolderEntries(dir.path()).join(' ').toStdString();
}

// The failed list holds credentials: a new one is its owner's alone, an
// existing one keeps the mode its owner gave it.
TEST(OutputFile, PrivateFileIsMadeOwnerOnlyAndAnOldOneKeepsItsMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t umask = ::umask(022);
    const QString fresh = dir.filePath("fresh.txt");
    const Result<void> written = WriteOutputFile(fresh, "a", true);
    ASSERT_TRUE(written) << written.FailureText().toStdString();
    EXPECT_EQ(StatusOf(fresh).permissions, mode_t(0600));
    ASSERT_TRUE(WriteOutputFile(fresh, "b", true));
    EXPECT_EQ(StatusOf(fresh).permissions, mode_t(0600));

    const QString shared = dir.filePath("shared.txt");
    ASSERT_TRUE(WriteText(shared, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0604), 0);
    ASSERT_TRUE(WriteOutputFile(shared, "new", true));
    EXPECT_EQ(StatusOf(shared).permissions, mode_t(0604));
    EXPECT_EQ(ReadAll(shared), "new");

    const QString plain = dir.filePath("plain.txt");
    ASSERT_TRUE(WriteOutputFile(plain, "a"));
    EXPECT_EQ(StatusOf(plain).permissions, mode_t(0644));
    ::umask(umask);
}

// Pictures take the same way: /i=/dev/stdout writes to standard output.
TEST(OutputFile, PictureWriterWritesIntoADeviceAndNamesTheFileItRefuses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CharacterDevice device(dir.path());
    ASSERT_FALSE(device.path.isEmpty());
    {
        AtomicFileWriter writer(device.path);
        const std::uint8_t bytes[] = {'p', 'n', 'g'};
        writer.Write(bytes, sizeof(bytes));
        writer.Commit();
    }
    EXPECT_EQ(StatusOf(device.path).type, mode_t(S_IFCHR));

    ASSERT_TRUE(QDir(dir.path()).mkdir("shot.png"));
    const QString folder = dir.filePath("shot.png");
    try {
        WriteFileAtomically(folder, "png");
        ADD_FAILURE() << "a folder was written";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Cannot create file \"%1\". Is a directory").arg(folder));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(OutputFile, ReadOnlyFolderFailsWithTheSystemsReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const Result<void> written = WriteOutputFile(dir.filePath("a.txt"), "a");
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.FailureText().isEmpty());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
