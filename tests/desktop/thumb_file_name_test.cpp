#include <gtest/gtest.h>

#include "thumb_file_name.h"

namespace {

struct NameCase {
    QString imageFile;
    QString address;
    QString thumbFile;  // in the box before rule B
    QString ruleA;  // "Save Image" into an empty box
    QString ruleB;  // the thumbnail's file button
};

TEST(ThumbFileName, RulesAAndB)
{
    const std::vector<NameCase> cases = {
        {"/shots/page.png", "http://example.com/", "", "/shots/page_small.png", "/shots/page_small.jpg"},
        // The extension is replaced where it ends the name, never in a folder.
        {"/web.png/page.PNG", "x", "", "/web.png/page_small.PNG", "/web.png/page_small.jpg"},
        {"/shots/page", "x", "", "/shots/page.jpg", "/shots/page.jpg"},
        {"/shots.d/page", "x", "", "/shots.d/page.jpg", "/shots.d/page.jpg"},
        // "page.tar_small" has an extension of its own, ".tar_small".
        {"page.tar.gz", "x", "", "page.tar_small.gz", "page.tar_small"},
        // No image file name: rule A takes the address without its dots.
        {"", "/pages/index.html", "", "/pages/indexhtml.jpg", ".jpg"},
        {"", "http://www.example.com/a.htm", "", "http://wwwexamplecom/ahtm.jpg", ".jpg"},
        // A name in the box: rule B only adds a missing extension.
        {"/shots/page.png", "x", "/t/small", "/shots/page_small.png", "/t/small.jpg"},
        {"/shots/page.png", "x", "/t/small.bmp", "/shots/page_small.png", "/t/small.bmp"},
    };
    for (const NameCase& name : cases) {
        SCOPED_TRACE(name.imageFile.toStdString() + " | " + name.address.toStdString());
        EXPECT_EQ(ThumbNameForCapture(name.imageFile, name.address), name.ruleA);
        EXPECT_EQ(ThumbNameForDialog(name.thumbFile, name.imageFile), name.ruleB);
    }
}

TEST(ThumbFileName, ExtensionIsThePartFromTheLastDotWithNoSlashAfterIt)
{
    EXPECT_EQ(FileExtension("/a/b.png"), ".png");
    EXPECT_EQ(FileExtension("/a.d/b"), "");
    EXPECT_EQ(FileExtension("b."), ".");
    EXPECT_EQ(FileExtension("/a/.hidden"), ".hidden");
    EXPECT_EQ(FileExtension(""), "");
}

}  // namespace
