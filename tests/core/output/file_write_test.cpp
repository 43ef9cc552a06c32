/*
 * Runs WriteImageFile against a real file system with refused pictures, unusable folders, writes
 * that break off, old files to replace and a symbolic link. Most tests first put an old file in
 * place, then write, then compare the failure text or file size and the folder's entries, so that
 * lost data or a leftover temporary file shows. One test changes the file-size limit and a signal
 * action of the whole process and has to put both back for the tests after it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "output/image_writer.h"
#include "support/files.h"
#include "support/pictures.h"

namespace {

const char* const kAllExtensions[] = {"bmp", "jpg", "png", "gif", "wmf", "emf"};

// Writes the picture as a full image and returns the text of the failure. An unsupported extension
// gives a fixed word instead, which keeps it apart from the create and write failures whose texts
// the tests compare.
QString FailureText(const QImage& picture, const QString& path)
{
    const Result<void> written = WriteImageFile(picture, path, PictureRole::FullImage);
    if (!written && written.FailureKind() == TFailureKind::UnsupportedExtension)
        return QStringLiteral("unsupported");
    return written.FailureText();
}

// An empty file in place of a picture is never written: the old file stays.
TEST(ImageWriterFile, EmptyPictureIsRefusedAndTheOldFileKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Qt makes a null image when either side is 0, so all three reach the writer without any
    // pixels.
    const QImage empties[] = {QImage(), QImage(0, 5, QImage::Format_RGB16), QImage(7, 0, QImage::Format_RGB32)};
    for (const char* ext : kAllExtensions) {
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("e%1.%2").arg(i).arg(QLatin1String(ext)));
            ASSERT_TRUE(WriteText(path, "an older, longer picture"));
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(FailureText(empties[i], path),
                      QStringLiteral("Cannot write file \"%1\". The picture has no pixels").arg(path));
            EXPECT_EQ(ReadAll(path), QByteArray("an older, longer picture"));
        }
    }
    // Six extensions times three empty pictures make 18 old files, none of them removed in the
    // loop; a nineteenth entry would be a leftover.
    EXPECT_EQ(FolderEntries(dir.path()).size(), 18) << "no temporary file left";
}

TEST(ImageWriterFile, UncreatableFileNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteText(dir.filePath("plain"), "a file, not a folder"));
    // The first path has no parent folder, the second has a plain file where a folder is needed.
    // The system gives a different reason for each, and the text must pass it on.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("no/such/dir/a.png"), "No such file or directory"},
        {dir.filePath("plain/a.gif"), "Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText(FPicture(QImage::Format_RGB16), c.path),
                  QStringLiteral("Cannot create file \"%1\". %2").arg(c.path, QLatin1String(c.reason)));
    }
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"plain"});
}

TEST(ImageWriterFile, ReadOnlyFolderFailsAndLeavesItUntouched)
{
    // Root is not bound by the permission bits, so the write would succeed and the test would
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(WriteText(path, "old"));
    // Without write permission the folder can still be listed and its file read, but takes no new
    // entry. That alone makes the writer fail, although a.bmp itself was not made read-only.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString text = FailureText(FPicture(QImage::Format_RGB16), path);
    // The write permission must come back, or QTemporaryDir could not delete the folder's contents
    // at the end.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path))) << text.toStdString();
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"a.bmp"});
}

// A write that fails part-way (here: the file-size limit, as a full disk
// would) leaves the old file as it was and no partial or temporary file.
// Both when the writes fail at the end and while the encoder is still at
// work: the larger picture's file passes the writer's 1 MiB gathering in
// every format, so its first write fails with the encoder halfway.
TEST(ImageWriterFile, FailurePartWayKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = "the old picture";

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, whose text is "File too large".
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, since a process without privileges could not raise the hard one
    // again. 65536 bytes are far below the 480000 that 600 x 400 pixels take at two bytes each.
    small.rlim_cur = 64 * 1024;

    // No format packs either below 64 KiB, nor the second below 1 MiB.
    for (const QImage& big :
         {NoisePicture(600, 400, QImage::Format_RGB16), NoisePicture(2000, 1500, QImage::Format_RGB16)}) {
        for (const char* ext : kAllExtensions) {
            const QString path = dir.filePath(QStringLiteral("page.%1").arg(QLatin1String(ext)));
            ASSERT_TRUE(WriteText(path, old));
            // The limit holds for the one call only: the old file is written before it is set, and
            // it is lifted before the checks, which may print.
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            const QString text = FailureText(big, path);
            setrlimit(RLIMIT_FSIZE, &saved);
            SCOPED_TRACE(ext);
            SCOPED_TRACE(big.width());
            EXPECT_EQ(text.toStdString(),
                      QStringLiteral("Cannot write file \"%1\". File too large").arg(path).toStdString());
            EXPECT_EQ(ReadAll(path), old);
            EXPECT_EQ(FolderEntries(dir.path()).size(), 1) << FolderEntries(dir.path()).join(u' ').toStdString();
            // Each round must start with an empty folder, or the count of one entry above would
            // not hold for the next extension.
            QFile::remove(path);
        }
    }
    std::signal(SIGXFSZ, savedSignal);
}

// The encoders write as they go, yet a picture a format cannot hold is
// refused before anything is written: the old file stays, and no temporary
// file is left.
TEST(ImageWriterFile, PictureTheFormatCannotHoldLeavesTheFolderUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One side lies beyond the format's limit and the other is tiny, which keeps the picture small
    // in memory: 8 x 40000 pixels at two bytes are 640000 bytes.
    const struct {
        const char* file;
        QSize size;
        const char* text;
    } cases[] = {
        {"tall.wmf", {8, 40000}, "The picture is too large for a Windows metafile (at most 32767 pixels a side)"},
        {"wide.gif", {70000, 1}, "The picture is too large for a GIF file (at most 65535 pixels a side)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(WriteText(path, "the old picture"));
        QImage picture(c.size, QImage::Format_RGB16);
        picture.fill(Qt::green);
        // This text does not name the file, unlike those for a failed create or write.
        EXPECT_EQ(FailureText(picture, path).toStdString(), std::string(c.text));
        EXPECT_EQ(ReadAll(path), QByteArray("the old picture"));
        EXPECT_EQ(FolderEntries(dir.path()), QStringList{QLatin1String(c.file)});
        QFile::remove(path);
    }
}

TEST(ImageWriterFile, ReplacesALongerOldFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(WriteText(path, QByteArray(10000, 'x')));
    EXPECT_TRUE(WriteImageFile(FPicture(QImage::Format_RGB16), path, PictureRole::FullImage));
    // A 16-bit bitmap has 14 bytes of file header, 40 of picture header and 12 of colour masks,
    // then five rows of 12 bytes: 126 in all. Anything left of the old 10000 bytes would make it
    // longer.
    EXPECT_EQ(QFileInfo(path).size(), 66 + 12 * 5);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"a.bmp"});
}

TEST(ImageWriterFile, WritingThroughASymbolicLinkWritesItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/shot.png");
    const QString link = dir.filePath("link.png");
    ASSERT_TRUE(WriteText(target, "old"));
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_TRUE(WriteImageFile(FPicture(QImage::Format_RGB32), link, PictureRole::FullImage));
    // Renaming a finished file onto the link's own path would turn the link into a plain file. The
    // link has to stay and the PNG has to arrive in the folder it points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(ReadAll(target).left(4), QByteArray("\x89PNG"));
    EXPECT_EQ(FolderEntries(dir.filePath("real")), QStringList{"shot.png"});
}

TEST(ImageWriterFile, SamePathForThumbnailAndFullImageHoldsTheLaterWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("both.bmp");
    EXPECT_TRUE(WriteImageFile(FPicture(QImage::Format_RGB32), path, PictureRole::Thumbnail));
    // The first write leaves 54 + 120 = 174 bytes, the second 126, so the size alone tells which
    // picture the file holds.
    EXPECT_EQ(QFileInfo(path).size(), 54 + 24 * 5);
    EXPECT_TRUE(WriteImageFile(FPicture(QImage::Format_RGB16), path, PictureRole::FullImage));
    EXPECT_EQ(QFileInfo(path).size(), 66 + 12 * 5);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"both.bmp"});
}

}  // namespace
