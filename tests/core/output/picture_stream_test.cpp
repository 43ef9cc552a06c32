// A picture's file written while the picture is drawn: the same bytes as
// the file of the finished picture, whatever the pace of the drawing, and
// nothing left behind when the picture is dropped.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <thread>

#include "output/image_writer.h"
#include "output/picture_stream.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/wait_until.h"

namespace {

// A picture drawn band by band into memory the stream reads, as the
// renderer draws one: the stream sees it through a view.
class DrawnPicture {
public:
    explicit DrawnPicture(const QImage& finished) : finished_(finished), drawn_(finished.size(), finished.format())
    {
        drawn_.fill(Qt::black);
    }
    QImage View() const
    {
        return QImage(drawn_.constBits(), drawn_.width(), drawn_.height(), drawn_.bytesPerLine(), drawn_.format());
    }
    void DrawRows(int from, int to)
    {
        for (int y = from; y < to; ++y)
            std::memcpy(drawn_.scanLine(y), finished_.constScanLine(y), size_t(drawn_.bytesPerLine()));
    }

private:
    QImage finished_;
    QImage drawn_;
};

QByteArray FileOfFinishedPicture(const QImage& picture, const QString& path)
{
    EXPECT_TRUE(WriteImageFile(picture, path, PictureRole::FullImage));
    return ReadAll(path);
}

TEST(PictureStream, FileEqualsTheFinishedPicturesFileAtAnyPace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGB888}) {
        const QImage finished = NoisePicture(301, 517, format);
        for (const char* extension : {"png", "jpg", "gif"}) {
            // Bands of one row, of a tile's worth, and the whole picture at once.
            for (const int band : {1, 97, 517}) {
                SCOPED_TRACE(::testing::Message() << extension << " format " << format << " band " << band);
                const QString expectedPath = dir.filePath(QStringLiteral("expected.") + extension);
                const QByteArray expected = FileOfFinishedPicture(finished, expectedPath);
                const QString path = dir.filePath(QStringLiteral("streamed.") + extension);
                DrawnPicture picture(finished);
                std::unique_ptr<PictureStream> stream = PictureStream::Start(picture.View(), path);
                ASSERT_TRUE(stream);
                for (int y = 0; y < finished.height(); y += band) {
                    const int end = std::min(y + band, finished.height());
                    picture.DrawRows(y, end);
                    stream->RowsReady(end);
                    // The worker runs ahead to the rows it was given and waits there.
                    if (band == 97)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                stream->Finish();
                EXPECT_FALSE(QFileInfo::exists(path)) << "in place before the commit";
                EXPECT_TRUE(stream->Commit());
                EXPECT_TRUE(ReadAll(path) == expected) << "the file differs";
                stream.reset();
                EXPECT_EQ(FolderEntries(dir.path()).size(), 2) << "a temporary file was left";
                QFile::remove(path);
                QFile::remove(expectedPath);
            }
        }
    }
}

// A PNG of several bands, compressed on several threads while it is drawn
// a tile at a time: the same file as the finished picture's; dropped half
// drawn, nothing of it is left.
TEST(PictureStream, PngOfManyBandsStreamsAndDrops)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage finished = PageLikePicture(700, 3100, QImage::Format_RGB16);
    const QString expectedPath = dir.filePath(QStringLiteral("expected.png"));
    const QByteArray expected = FileOfFinishedPicture(finished, expectedPath);
    const QString path = dir.filePath(QStringLiteral("streamed.png"));
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        DrawnPicture picture(finished);
        std::unique_ptr<PictureStream> stream = PictureStream::Start(picture.View(), path);
        ASSERT_TRUE(stream);
        const int end = drop ? 1500 : finished.height();
        for (int y = 0; y < end; y += 256) {
            picture.DrawRows(y, std::min(y + 256, end));
            stream->RowsReady(std::min(y + 256, end));
        }
        if (drop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stream.reset();
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            EXPECT_TRUE(stream->Commit());
            EXPECT_TRUE(ReadAll(path) == expected) << "the file differs";
            stream.reset();
            QFile::remove(path);
        }
        EXPECT_EQ(FolderEntries(dir.path()).size(), 1) << "a temporary file was left";
    }
}

// The output stage waits for the last rows from the event loop: done runs
// from it, never inside the call, the file is then the finished picture's;
// a stream dropped first never runs it.
TEST(PictureStream, WhenWrittenRunsFromTheEventLoopAndNotAfterTheDrop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage finished = PageLikePicture(900, 2600, QImage::Format_RGB16);
    const QString expectedPath = dir.filePath(QStringLiteral("expected.png"));
    const QByteArray expected = FileOfFinishedPicture(finished, expectedPath);
    const QString path = dir.filePath(QStringLiteral("streamed.png"));
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        DrawnPicture picture(finished);
        std::unique_ptr<PictureStream> stream = PictureStream::Start(picture.View(), path);
        ASSERT_TRUE(stream);
        picture.DrawRows(0, finished.height());
        bool written = false;
        stream->WhenWritten([&written] { written = true; });
        EXPECT_FALSE(written);
        if (drop) {
            stream.reset();
            QCoreApplication::processEvents();
            EXPECT_FALSE(written);
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        ASSERT_TRUE(WaitUntil([&written] { return written; }, 60000));
        EXPECT_TRUE(stream->Commit());
        EXPECT_TRUE(ReadAll(path) == expected) << "the file differs";
        QFile::remove(path);
    }
    EXPECT_EQ(FolderEntries(dir.path()).size(), 1) << "a temporary file was left";
}

TEST(PictureStream, OnlyFormatsWrittenTopDownAreStreamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage page = NoisePicture(40, 30, QImage::Format_RGB16);
    for (const char* name : {"a.bmp", "a.wmf", "a.emf", "a.tif", "a"})
        EXPECT_FALSE(PictureStream::Start(page, dir.filePath(QLatin1String(name)))) << name;
    // A picture the encoders would first convert whole.
    EXPECT_FALSE(PictureStream::Start(NoisePicture(40, 30, QImage::Format_ARGB32), dir.filePath("a.png")));
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// Dropped half drawn (a failed capture, a signal): the worker waiting for
// rows gives up, the old file stays and no temporary file is left.
TEST(PictureStream, DroppedHalfDrawnLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage finished = NoisePicture(1200, 900, QImage::Format_RGB888);
    for (const char* name : {"old.png", "old.jpg", "old.gif"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(WriteText(path, "the picture of an earlier run"));
        DrawnPicture picture(finished);
        auto stream = PictureStream::Start(picture.View(), path);
        ASSERT_TRUE(stream);
        picture.DrawRows(0, 450);
        stream->RowsReady(450);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stream.reset();
        EXPECT_EQ(ReadAll(path), QByteArray("the picture of an earlier run"));
    }
    EXPECT_EQ(FolderEntries(dir.path()).size(), 3) << "a temporary file was left";
}

// A file that cannot be written fails at the commit with the writer's own
// text, and the picture's rows are still all taken.
TEST(PictureStream, UnwritableFileFailsAtTheCommitWithTheWritersText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("no/such/folder/a.png"));
    const QImage finished = NoisePicture(64, 64, QImage::Format_RGB16);
    const Result<void> written = WriteImageFile(finished, path, PictureRole::FullImage);
    ASSERT_FALSE(written);
    const QString expected = written.FailureText();
    ASSERT_FALSE(expected.isEmpty());
    DrawnPicture picture(finished);
    auto stream = PictureStream::Start(picture.View(), path);
    ASSERT_TRUE(stream);
    picture.DrawRows(0, 64);
    stream->Finish();
    const Result<void> committed = stream->Commit();
    EXPECT_FALSE(committed) << "committed";
    EXPECT_EQ(committed.FailureKind(), written.FailureKind());
    EXPECT_EQ(committed.FailureText(), expected);
}

}  // namespace
