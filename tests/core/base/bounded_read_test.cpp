// A file an option names is read with bounds whatever its kind: at most
// 16 MiB and a byte, never blocked in open() by a FIFO, within a deadline.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/bounded_read.h"
#include "base/readable_wait.h"
#include "support/files.h"

namespace {

using End = BoundedRead::End;

TEST(BoundedRead, EveryKindOfFileEndsWithinItsBounds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath("small.css");
    ASSERT_TRUE(WriteText(small, "p { color: red }"));
    const QString exact = dir.filePath("exact.css");
    const QString over = dir.filePath("over.css");
    {
        QFile file(exact);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kLargestReadFile));
        QFile larger(over);
        ASSERT_TRUE(larger.open(QIODevice::WriteOnly));
        ASSERT_TRUE(larger.resize(kLargestReadFile + 1));
    }
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        QString path;
        End end;
        qint64 bytes;
    } cases[] = {
        {small, End::Read, 16},
        {exact, End::Read, kLargestReadFile},
        {over, End::TooLarge, 0},
        {"/dev/zero", End::TooLarge, 0},  // its size says 0, its bytes never end
        {"/dev/null", End::Read, 0},
        {fifo, End::TimedOut, 0},  // no writer: waited for until the deadline
        {dir.filePath("missing.css"), End::Unopened, 0},
        {dir.path(), End::Unopened, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QElapsedTimer clock;
        clock.start();
        // The FIFO's wait ends at its deadline; the rest end by themselves.
        const int deadline = c.end == End::TimedOut ? 400 : 20000;
        const BoundedRead read = ReadBoundedFile(c.path, QDeadlineTimer(deadline));
        EXPECT_EQ(read.end, c.end) << read.reason.toStdString();
        EXPECT_EQ(read.bytes.size(), c.bytes);
        EXPECT_LT(clock.elapsed(), 10000);
        if (c.end == End::TimedOut) {
            EXPECT_GE(read.waitedMs, 400);
        }
    }
    EXPECT_EQ(BoundedReadFailure(ReadBoundedFile(over, QDeadlineTimer(20000)), over, "style sheet"),
              over + " is larger than 16 MiB");
    EXPECT_EQ(BoundedReadFailure(ReadBoundedFile(dir.filePath("missing.css"), {}), dir.filePath("missing.css"),
                                 "script"),
              QStringLiteral("The script file \"%1\" cannot be read: No such file or directory")
                  .arg(dir.filePath("missing.css")));
}

// Only a FIFO or a device with nothing to read yet is waited for.
TEST(BoundedRead, WaitingFilesAreTheEmptyFifosAndDevices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("plain.css");
    ASSERT_TRUE(WriteText(file, "p {}"));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadableWait::Waiting({file, fifo, "/dev/zero", "/dev/null", dir.filePath("missing")}),
              QStringList{fifo});
}

// A FIFO's writer that comes later is waited for and read to its end.
TEST(BoundedRead, FifoIsReadOnceItsWriterComesAndGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray name = QFile::encodeName(fifo);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::usleep(300 * 1000);
        const int fd = ::open(name.constData(), O_WRONLY);
        [[maybe_unused]] ssize_t written = ::write(fd, "body {", 6);
        ::usleep(100 * 1000);
        written = ::write(fd, " margin: 0 }", 12);
        ::_exit(0);
    }
    const BoundedRead read = ReadBoundedFile(fifo, QDeadlineTimer(10000));
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(read.end, End::Read);
    EXPECT_EQ(read.bytes, "body { margin: 0 }");
    EXPECT_GE(read.waitedMs, 300);
}

}  // namespace
