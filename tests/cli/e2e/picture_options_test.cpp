// Pixcli's choices about the picture itself: the quality of the lossy
// formats, WebP files and the rectangle of the page taken, each read back
// with an independent decoder.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "cli/e2e/pixcli_run.h"
#include "support/decoders.h"
#include "support/picture_compare.h"

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// A photo-like page: colour that changes from pixel to pixel, so that the
// quality shows in a file's size.
const QByteArray kNoisyPage = R"(<!doctype html><html><body style="margin:0">
<canvas id="c" width="400" height="300"></canvas><script>
const g = document.getElementById('c').getContext('2d');
const image = g.createImageData(400, 300);
let seed = 7;
for (let i = 0; i < image.data.length; i += 4) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  image.data[i] = seed & 255; image.data[i + 1] = (seed >> 8) & 255;
  image.data[i + 2] = (i / 4) % 400 * 255 / 400; image.data[i + 3] = 255;
}
g.putImageData(image, 0, 0);
</script></body></html>)";

// Four quadrants of 100 CSS pixels at the top, and a marked block far below
// the first screen: red at (1000, 3000) to (1200, 3100), a green pixel row at
// its top and a blue column at its left.
const QByteArray kClipPage = R"(<!doctype html><html><body style="margin:0;background:#fff;width:2000px;height:5000px">
<div style="position:absolute;left:0;top:0;width:100px;height:100px;background:#f00"></div>
<div style="position:absolute;left:100px;top:0;width:100px;height:100px;background:#0f0"></div>
<div style="position:absolute;left:0;top:100px;width:100px;height:100px;background:#00f"></div>
<div style="position:absolute;left:1000px;top:3000px;width:200px;height:100px;background:#f00">
<div style="height:1px;background:#0f0"></div>
<div style="position:absolute;left:0;top:0;width:1px;height:100px;background:#00f"></div>
</div>
</body></html>)";

// Each test gets its own server and folders from the base fixture, so the three pages below are
// served afresh for every test and one test's pictures are not seen by another.
class PixcliPictureOptions : public PixcliEndToEnd {
protected:
    void SetUp() override
    {
        // The base step has to run too: it creates the out, work and tmp folders and the
        // environment that Run hands to the program.
        PixcliEndToEnd::SetUp();
        server_.Serve(QStringLiteral("/noisy.html"), kNoisyPage);
        server_.Serve(QStringLiteral("/clip.html"), kClipPage);
        // The 20000 pixel height is chosen to exceed the 16383 pixels that a WebP picture can
        // hold.
        server_.Serve(QStringLiteral("/tall.html"), "<!doctype html><body style='margin:0;height:20000px;"
                                                    "background:linear-gradient(#f00,#00f)'>");
    }

    QString Page(const char* path) const { return QStringLiteral("/u=") + server_.Url(QLatin1String(path)); }

    // Runs Pixcli into the file; the run must succeed without a word.
    void Capture(const QStringList& arguments, const QString& file)
    {
        // An earlier picture of the same name must go first, or a run that wrote nothing would be
        // judged by the old file. The clip test writes clip.png three times and depends on this.
        QFile::remove(file);
        const PixcliOutcome run = Run(arguments + QStringList{QStringLiteral("/i=") + file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Standard error has to be empty, so even a warning beside exit code 0 fails the capture.
        // Tests that expect a message call Run directly.
        EXPECT_EQ(run.err, QString());
    }
};

// The bounds check comes before the pixel is read, because QImage::pixel gives no valid colour
// outside the picture. A picture that failed to decode is null, has an empty rectangle and so
// fails here too. The ASSERT leaves only this helper, and the calling test goes on to its next
// line.
void ExpectPixel(const QImage& picture, QPoint at, QRgb colour, int tolerance = 8)
{
    ASSERT_TRUE(picture.rect().contains(at)) << at.x() << "," << at.y() << " outside the picture";
    EXPECT_TRUE(Near(picture.pixel(at), colour, tolerance))
        << "at " << at.x() << "," << at.y() << ": " << std::hex << picture.pixel(at) << " instead of " << colour;
}

// ---------------------------------------------------------------- quality

TEST_F(PixcliPictureOptions, WebpAtTwoQualitiesDecodesAndDiffersInSize)
{
    const QString low = Out(QStringLiteral("low.webp"));
    const QString high = Out(QStringLiteral("high.webp"));
    const QString plain = Out(QStringLiteral("plain.webp"));
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300", "/q=50"}, low);
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300", "/q=95"}, high);
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300"}, plain);
    for (const QString& file : {low, high, plain}) {
        SCOPED_TRACE(file.toStdString());
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        // A RIFF file starts with "RIFF" and four bytes of size, so bytes 8 to 15 hold "WEBP" and
        // the name of the first chunk. "VP8 " with its trailing blank is the lossy form; a
        // lossless file would have "VP8L" there and fail.
        const QByteArray head = read.read(16);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 8) == "WEBPVP8 ") << head.toHex().toStdString();
        const QImage dwebp = DecodeWithDwebp(file);
        const QImage pillow = DecodeWithPillow(file);
        ASSERT_EQ(dwebp.size(), QSize(400, 300));
        ASSERT_EQ(pillow.size(), QSize(400, 300));
    }
    // The margin is half as much again: a low file of 60000 bytes needs a high file of more than
    // 90000. An option that was accepted but had no effect would give equal sizes and fail.
    EXPECT_LT(QFileInfo(low).size() * 3 / 2, QFileInfo(high).size());
    // 90 when not given: between the two.
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(plain).size());
    EXPECT_LT(QFileInfo(plain).size(), QFileInfo(high).size());
}

TEST_F(PixcliPictureOptions, JpegQualityIsNinetyUnlessGiven)
{
    const QString plain = Out(QStringLiteral("plain.jpg"));
    const QString ninety = Out(QStringLiteral("ninety.jpg"));
    const QString low = Out(QStringLiteral("low.jpg"));
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300"}, plain);
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300", "/q=90"}, ninety);
    Capture({Page("/noisy.html"), "/iw=400", "/ih=300", "/q=20"}, low);
    QFile a(plain);
    QFile b(ninety);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Equal bytes, not just equal sizes, show that leaving out the option and giving 90 lead to
    // the same encoding. This needs an encoder that writes the same bytes for the same pixels.
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(DecodeIndependently(low).size(), QSize(400, 300));
    // Guards against the option being ignored: without this, the equality above would also hold if
    // every quality gave the same file.
    EXPECT_LT(QFileInfo(low).size() * 2, QFileInfo(plain).size());
}

TEST_F(PixcliPictureOptions, QualityForALosslessFileIsIgnoredWithALine)
{
    const QString file = Out(QStringLiteral("lossless.png"));
    // Run is used instead of Capture because this run succeeds and still prints a line, which
    // Capture would reject.
    const PixcliOutcome run = Run({Page("/clip.html"), "/iw=200", "/ih=200", "/q=40", QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              QStringLiteral("Pixcli: The quality \"/q\" applies to JPEG and WebP files only; it is ignored for "
                             "\"%1\".\n")
                  .arg(file));
    // The point lies in the middle of the red quadrant. Zero tolerance shows that the picture was
    // still written, and without loss.
    ExpectPixel(DecodeIndependently(file), {50, 50}, kRed, 0);
}

TEST_F(PixcliPictureOptions, UnreadableValuesAreAnUnusableCommandLine)
{
    const QString quality = QStringLiteral("Pixcli: Error: Quality \"/q\" must be a whole number from 1 to 100!\n");
    const QString clip = QStringLiteral("Pixcli: Error: Clip \"/clip\" must be X,Y,W,H: four whole numbers of CSS "
                                        "pixels, W and H from 1, X+W and Y+H at most 100000!\n");
    // The messages are references to the two strings above, which therefore have to outlive the
    // table. The clip cases cover three and five numbers, a zero width, a negative X, letters and
    // an exponent. "99999,0,2,1" is just past the limit, as 99999 + 2 = 100001.
    const struct {
        const char* option;
        const QString& message;
    } cases[] = {
        {"/q=0", quality},           {"/q=101", quality},         {"/q=high", quality},       {"/q=-5", quality},
        {"/clip=1,2,3", clip},       {"/clip=0,0,0,10", clip},    {"/clip=-1,0,10,10", clip}, {"/clip=a,b,c,d", clip},
        {"/clip=0,0,10,10,1", clip}, {"/clip=99999,0,2,1", clip}, {"/clip=0,0,1e3,10", clip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const PixcliOutcome run = Run(
            {Page("/clip.html"), QString::fromLatin1(c.option), QStringLiteral("/i=") + Out("bad.webp")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message);
        // The cases share one output folder, so a file left by any of them shows up here.
        EXPECT_EQ(OutFiles(), QStringList());
    }
    // Each of the two options is well formed on its own here, so only their combination can be the
    // reason for the refusal.
    const PixcliOutcome both = Run(
        {Page("/clip.html"), "/clip=0,0,10,10", "/el=div", QStringLiteral("/i=") + Out("bad.png")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.err,
              QStringLiteral("Pixcli: Error: Clip \"/clip\" and element \"/el\" cannot be given together!\n"));
}

// ---------------------------------------------------------------- WebP

TEST_F(PixcliPictureOptions, WebpBeyondItsLargestSizeFailsAndLeavesNoFile)
{
    const QString file = Out(QStringLiteral("tall.webp"));
    const PixcliOutcome run = Run({Page("/tall.html"), QStringLiteral("/i=") + file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("A WebP picture holds at most 16383 pixels in either direction")))
        << run.err.toStdString();
    // The message has to give the page's real height, not one cut down to the limit.
    EXPECT_TRUE(run.err.contains(QStringLiteral("x 20000"))) << run.err.toStdString();
    EXPECT_EQ(OutFiles(), QStringList());

    // An older file of that name is left as it was.
    QFile old(file);
    // Puts a file with known content in place, so that the second failing run can be seen to
    // neither overwrite nor remove it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_EQ(Run({Page("/tall.html"), QStringLiteral("/i=") + file}).exitCode, 1);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    // The old file must also be the only one: a partly written picture under another name would be
    // listed here.
    EXPECT_EQ(OutFiles(), QStringList{QStringLiteral("tall.webp")});
}

// ---------------------------------------------------------------- clip

TEST_F(PixcliPictureOptions, ClipTakesTheExactRectangleAlsoBelowTheScreenAndScaled)
{
    const QString file = Out(QStringLiteral("clip.png"));
    // A picture point is the page point less 50. Picture column 49 is page column 99, the last red
    // one, and column 50 is page column 100, where green starts. The same holds downwards for
    // blue, and the fourth quadrant has no block, so it is white.
    Capture({Page("/clip.html"), "/clip=50,50,100,100"}, file);
    const QImage top = DecodeIndependently(file);
    ASSERT_EQ(top.size(), QSize(100, 100));
    ExpectPixel(top, {0, 0}, kRed, 0);
    ExpectPixel(top, {49, 49}, kRed, 0);
    ExpectPixel(top, {50, 0}, kGreen, 0);
    ExpectPixel(top, {0, 50}, kBlue, 0);
    ExpectPixel(top, {50, 50}, kWhite, 0);
    ExpectPixel(top, {99, 99}, kWhite, 0);

    // The clip starts 10 pixels before the block in both directions, so the block's corner (1000,
    // 3000) lands on (10, 10).
    Capture({Page("/clip.html"), "/clip=990,2990,220,120"}, file);
    const QImage below = DecodeIndependently(file);
    ASSERT_EQ(below.size(), QSize(220, 120));
    ExpectPixel(below, {9, 9}, kWhite, 0);
    // The green row and the blue column meet in this pixel. The column is absolutely positioned
    // and is painted over the row, so blue wins and green starts one pixel to the right.
    ExpectPixel(below, {10, 10}, kBlue, 0);
    ExpectPixel(below, {11, 10}, kGreen, 0);
    ExpectPixel(below, {11, 11}, kRed, 0);
    // The block's last pixel: 1199 - 990 = 209 and 3099 - 2990 = 109. One step further in both
    // directions is white again.
    ExpectPixel(below, {209, 109}, kRed, 0);
    ExpectPixel(below, {210, 110}, kWhite, 0);

    Capture({Page("/clip.html"), "/clip=990,2990,220,120", "/scale=2", "/tc"}, file);
    const QImage scaled = DecodeIndependently(file);
    // The clip is given in CSS pixels and the scale multiplies the result: 220 x 120 becomes 440 x
    // 240.
    ASSERT_EQ(scaled.size(), QSize(440, 240));
    ExpectPixel(scaled, {19, 19}, kWhite, 0);
    ExpectPixel(scaled, {20, 20}, kBlue, 0);
    // At scale 2 the one-pixel column covers picture columns 20 and 21, so (21, 21) is still blue,
    // and green and red start at column 22. The block ends at 2 * 210 = 420 across and 2 * 110 =
    // 220 down.
    ExpectPixel(scaled, {21, 21}, kBlue, 0);
    ExpectPixel(scaled, {22, 20}, kGreen, 0);
    ExpectPixel(scaled, {22, 22}, kRed, 0);
    ExpectPixel(scaled, {419, 219}, kRed, 0);
    ExpectPixel(scaled, {420, 220}, kWhite, 0);
}

}  // namespace
