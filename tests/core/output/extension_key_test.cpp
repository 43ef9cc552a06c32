/*
 * Checks how a path is cut down to an extension key and how that key selects a picture format. The
 * table test passes each path through ExtensionKey and the result on to FormatOfExtensionKey. The
 * other two tests go through WriteImageFile in temporary folders: a key without a format must fail
 * with a text that depends on the picture's role and leave nothing behind, and an over-long
 * extension must still find its encoder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "output/image_writer.h"
#include "support/files.h"
#include "support/pictures.h"

namespace {

// A key is the dot with at most three characters after it, in the letter case of the path. An
// empty format means that the key selects no encoder.
struct KeyCase {
    const char16_t* path;
    const char16_t* key;
    std::optional<ImageFileFormat> format;
};

// The last dot counts only if no slash, backslash or colon follows it: "a.png:x" has an empty key.
// The cut comes before the match, so "shot.jpgx" becomes ".jpg" and is a JPEG, while "shot.jpeg"
// becomes ".jpe" and is nothing.
const KeyCase kKeyCases[] = {
    {u"a.bmp", u".bmp", ImageFileFormat::Bmp},
    {u"a.jpg", u".jpg", ImageFileFormat::Jpeg},
    {u"a.png", u".png", ImageFileFormat::Png},
    {u"a.gif", u".gif", ImageFileFormat::Gif},
    {u"a.wmf", u".wmf", ImageFileFormat::Wmf},
    {u"a.emf", u".emf", ImageFileFormat::Emf},
    {u"a.webp", u".web", ImageFileFormat::Webp},
    {u"a.WebP", u".Web", ImageFileFormat::Webp},
    {u"a.we", u".we", std::nullopt},
    {u"/x/shot.JPG", u".JPG", ImageFileFormat::Jpeg},
    {u"shot.Jpg", u".Jpg", ImageFileFormat::Jpeg},
    {u"shot.BMP", u".BMP", ImageFileFormat::Bmp},
    {u"shot.WMF", u".WMF", ImageFileFormat::Wmf},
    {u"shot.Emf", u".Emf", ImageFileFormat::Emf},
    {u"shot.jpgx", u".jpg", ImageFileFormat::Jpeg},
    {u"shot.jpg2", u".jpg", ImageFileFormat::Jpeg},
    {u"shot.pngx", u".png", ImageFileFormat::Png},
    {u"shot.emf1", u".emf", ImageFileFormat::Emf},
    {u"shot.tar.gif", u".gif", ImageFileFormat::Gif},
    {u"shot.jpeg", u".jpe", std::nullopt},
    {u"shot.htm", u".htm", std::nullopt},
    {u"shot.html", u".htm", std::nullopt},
    {u"shot", u"", std::nullopt},
    {u"shot.", u".", std::nullopt},
    {u".png", u".png", ImageFileFormat::Png},
    {u"/srv/pages.old/shot", u"", std::nullopt},
    {u"C:\\pages.png\\shot", u"", std::nullopt},
    {u"C:shot", u"", std::nullopt},
    {u"a.png:x", u"", std::nullopt},
    {u"shot.pn", u".pn", std::nullopt},
    {u"shot. png", u". pn", std::nullopt},
    // Only a to z fold: a Unicode long s or dotless i never matches.
    {u"shot.\u017Fmf", u".\u017Fmf", std::nullopt},
    {u"shot.g\u0131f", u".g\u0131f", std::nullopt},
    {u"shot.\u00C9mf", u".\u00C9mf", std::nullopt},
};

TEST(ImageWriterExtensionKey, KeysAndFormatsOfPaths)
{
    for (const KeyCase& c : kKeyCases) {
        const QString path = QString::fromUtf16(c.path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ExtensionKey(path), QString::fromUtf16(c.key));
        EXPECT_EQ(FormatOfExtensionKey(ExtensionKey(path)), c.format);
    }
}

TEST(ImageWriterExtensionKey, UnsupportedKeyFailsWithTheRolesTextAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = FPicture(QImage::Format_RGB16);
    for (const char* name : {"shot.jpeg", "shot", "shot.", "shot.html", "shot.tif"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        SCOPED_TRACE(name);
        const Result<void> full = WriteImageFile(picture, path, PictureRole::FullImage);
        EXPECT_FALSE(full);
        EXPECT_EQ(full.FailureKind(), TFailureKind::UnsupportedExtension);
        EXPECT_EQ(full.FailureText(), QStringLiteral("Unsupported file extention!"));
        const Result<void> thumbnail = WriteImageFile(picture, path, PictureRole::Thumbnail);
        EXPECT_FALSE(thumbnail);
        EXPECT_EQ(thumbnail.FailureKind(), TFailureKind::UnsupportedExtension);
        EXPECT_EQ(thumbnail.FailureText(), QStringLiteral("Unsupported Thumbnail extention!"));
    }
    // An empty picture is checked the same way; nothing at all was created.
    const Result<void> empty = WriteImageFile(QImage(), dir.filePath("empty.tif"), PictureRole::FullImage);
    // A null picture with an unsupported extension reports the extension, so that check must come
    // before the one for missing pixels.
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.FailureKind(), TFailureKind::UnsupportedExtension);
    // Hidden entries are listed too, so a leftover whose name starts with a dot would be found.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(ImageWriterExtensionKey, CutExtensionKeepsTheNameAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("shot.jpgx");
    EXPECT_TRUE(WriteImageFile(FPicture(QImage::Format_RGB16), path, PictureRole::FullImage));
    const QByteArray bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 2);
    // FF D8 opens every JPEG file: the key was cut to ".jpg", yet the file was found under its
    // uncut name.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xD8", 2));
}

}  // namespace
