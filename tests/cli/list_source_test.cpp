// The list's reader: lines as they come, numbered as in the file, from a
// regular file or from a FIFO; a line too long to be a page ends the
// reading; a line with a NUL byte is handed out as unusable; opening a FIFO
// nobody writes to never waits.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "list/list_source.h"
#include "support/wait_until.h"

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

QString TooLong(int line)
{
    return QStringLiteral("Line %1 of the list is longer than 1 MiB: not a list of pages.").arg(line);
}

struct Taken {
    std::vector<ListLine> lines;
    QString readError;
};

// Every line of a source that has its list whole (a regular file).
Taken TakeAll(TListSource& source)
{
    Taken taken;
    while (const std::optional<ListLine> line = source.NextLine())
        taken.lines.push_back(*line);
    EXPECT_TRUE(source.AtEnd());
    taken.readError = source.ReadError();
    return taken;
}

struct LineCase {
    const char* name;
    QByteArray content;
    std::vector<int> numbers;  // of the lines handed out
    QString readError;
};

std::vector<LineCase> LineCases()
{
    const QByteArray longest(kMiB, 'x');
    return {
        {"BlankLinesCountedAndLeftOut", "a\n\n  \t\nb\r\nc", {1, 4, 5}, {}},
        {"LineOfExactly1MiB", "a\n" + longest + "\r\nb\n", {1, 2, 3}, {}},
        {"LineOf1MiBAndOneByte", "a\n\n" + longest + "y\nb\n", {1}, TooLong(3)},
        {"LastLineWithoutLineEndTooLong", "a\n" + longest + "yz", {1}, TooLong(2)},
        {"NothingButZeros", QByteArray(3 * kMiB, '\0'), {}, TooLong(1)},
    };
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

std::vector<int> Numbers(const std::vector<ListLine>& lines)
{
    std::vector<int> numbers;
    for (const ListLine& line : lines)
        numbers.push_back(line.number);
    return numbers;
}

// Writes content into a FIFO whose reader is source, a piece at a time,
// turning the event loop meanwhile; then closes the writing end and waits
// for the source to end.
Taken FeedThroughFifo(const QString& fifo, std::unique_ptr<TListSource>& source, const QByteArray& content)
{
    Taken taken;
    QObject::connect(source.get(), &TListSource::Arrived, [&] {
        while (const std::optional<ListLine> line = source->NextLine())
            taken.lines.push_back(*line);
    });
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    qsizetype at = 0;
    // A reader that ends early (a line too long) takes no more.
    EXPECT_TRUE(WaitUntil(
        [&] {
            while (at < content.size()) {
                const ssize_t written = ::write(writer, content.constData() + at, size_t(content.size() - at));
                if (written <= 0)
                    return source->Complete();
                at += written;
            }
            return true;
        },
        30000));
    ::close(writer);
    EXPECT_TRUE(WaitUntil([&] { return source->Complete(); }, 30000));
    while (const std::optional<ListLine> line = source->NextLine())
        taken.lines.push_back(*line);
    taken.readError = source->ReadError();
    return taken;
}

TEST(CliListSource, RegularFileLinesNumberedAndBounded)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Result<std::unique_ptr<TListSource>> opened = TListSource::Open(WriteFile(dir, c.content));
        ASSERT_TRUE(opened) << opened.FailureText().toStdString();
        std::unique_ptr<TListSource> source = std::move(opened.Value());
        const Taken taken = TakeAll(*source);
        EXPECT_EQ(Numbers(taken.lines), c.numbers);
        EXPECT_EQ(taken.readError, c.readError);
    }
}

TEST(CliListSource, FifoLinesNumberedAndBounded)
{
    for (const LineCase& c : LineCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("list.fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Result<std::unique_ptr<TListSource>> opened = TListSource::Open(fifo);
        ASSERT_TRUE(opened) << opened.FailureText().toStdString();
        std::unique_ptr<TListSource> source = std::move(opened.Value());
        const Taken taken = FeedThroughFifo(fifo, source, c.content);
        EXPECT_EQ(Numbers(taken.lines), c.numbers);
        EXPECT_EQ(taken.readError, c.readError);
    }
}

// Nobody writes to the FIFO: opening it returns at once, and the list
// waits (from the event loop) for a writer that may never come.
TEST(CliListSource, FifoWithoutWriterOpensAtOnceAndWaits)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("list.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    Result<std::unique_ptr<TListSource>> opened = TListSource::Open(fifo);
    ASSERT_TRUE(opened) << opened.FailureText().toStdString();
    const std::unique_ptr<TListSource> source = std::move(opened.Value());
    EXPECT_LT(clock.elapsed(), 5000);
    RunEventLoopFor(200);
    EXPECT_FALSE(source->Complete());
    EXPECT_FALSE(source->NextLine().has_value());
}

// A regular file is read as its lines are taken, yet tells at once how many
// pages it holds (for the progress line).
TEST(CliListSource, RegularFileTellsItsPagesBeforeTheyAreRead)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 1; i <= 20000; ++i)
        content += i % 10 == 0 ? QByteArray("\n") : "/u=page" + QByteArray::number(i) + ".html\n";
    Result<std::unique_ptr<TListSource>> opened = TListSource::Open(WriteFile(dir, content));
    ASSERT_TRUE(opened);
    const std::unique_ptr<TListSource> source = std::move(opened.Value());
    EXPECT_TRUE(source->Complete());
    EXPECT_EQ(source->Waiting(), 18000);
    const std::optional<ListLine> first = source->NextLine();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, QStringLiteral("/u=page1.html"));
    EXPECT_EQ(source->Waiting(), 17999);
    int taken = 1;
    int last = 0;
    while (const std::optional<ListLine> line = source->NextLine()) {
        ++taken;
        last = line->number;
    }
    EXPECT_EQ(taken, 18000);
    EXPECT_EQ(last, 19999);
    EXPECT_EQ(source->Waiting(), 0);
}

// A NUL byte would cut a file name short where the system reads it, and a
// page would write a file other than the one reported: the line is unusable.
TEST(CliListSource, LineWithANulByteIsHandedOutAsUnusable)
{
    static const char kList[] = "/u=a.html /i=a.png\n\"/i=nul\0x.png\" /u=b.html\n";
    QTemporaryDir dir;
    Result<std::unique_ptr<TListSource>> opened = TListSource::Open(
        WriteFile(dir, QByteArray(kList, sizeof kList - 1)));
    ASSERT_TRUE(opened);
    const std::unique_ptr<TListSource> source = std::move(opened.Value());
    const Taken taken = TakeAll(*source);
    ASSERT_EQ(taken.lines.size(), 2u);
    EXPECT_EQ(taken.lines[0].unusable, QString());
    EXPECT_EQ(taken.lines[1].number, 2);
    EXPECT_EQ(taken.lines[1].unusable, QStringLiteral("The line holds a NUL byte"));
}

}  // namespace
