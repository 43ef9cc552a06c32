/*
 * Runs RunOutputStage on a small two-colour page and checks which steps happen, in what order, and
 * what a failure leaves behind. FullJob switches most steps on, and each test then changes what it
 * needs. The evidence is the list of calls kept by RecordingFrontEnd, the height of the page,
 * which the stage crops in place, and the files in a temporary folder. The order held here is
 * cancel test, stamp, thumbnail, crop, print, image file, clipboard, message; every run that is
 * not cancelled ends with "leave".
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include "base/capture_error.h"
#include "output/image_writer.h"
#include "output/output_stage.h"
#include "output/thumb_bitmap.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/recording_front_end.h"

namespace {

// The failure a stage ended with (kind and text), or nothing.
std::optional<std::pair<TFailureKind, QString>> Failure(const OutputResult& result)
{
    // Completed and Cancelled both give nothing, so a test that expects a failure does not pass on
    // either of them.
    if (result.Outcome != OutputOutcome::Failed)
        return std::nullopt;
    return std::make_pair(result.Failure.Kind, result.Failure.Text);
}

// Builds the expected value in the same type as Failure returns, so that one comparison covers
// both kind and text.
std::optional<std::pair<TFailureKind, QString>> Failed(TFailureKind kind, const char* text)
{
    return std::make_pair(kind, QString::fromUtf8(text));
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
// The page has no green of its own, so green in a written picture comes from the stamp.
const QRgb kGreen = qRgb(0, 255, 0);

using Program = RecordingFrontEnd::Program;

// Sets an environment variable for one test and restores it after.
class ScopedEnv {
public:
    // The old state is read in the initialisers, before the body changes the variable. Passing
    // nullopt removes the variable, which is not the same as setting it to an empty value.
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : name_(name),
          old_(qgetenv(name)),
          had_(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Also runs when an ASSERT leaves the test early, so the tests that follow see the old
    // environment.
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept and it is used again in the destructor, so the name must outlive
    // the object, as a string literal does.
    const char* name_;
    QByteArray old_;
    // qgetenv returns an empty array both for a missing and for an empty variable; this flag tells
    // which of the two to restore.
    bool had_;
};

// Red above row 60, blue below: a page whose thumbnail tells whether it was
// made from the whole page.
QImage TwoBandPage()
{
    // The full crop keeps 20 rows, which are all above the blue band. A thumbnail with blue in it
    // was therefore made before that crop.
    return MakePage(30, 100, [](int, int y) { return y < 60 ? kRed : kBlue; });
}

// A job that asks for everything, with files in dir.
TCaptureJob FullJob(const QTemporaryDir& dir)
{
    TCaptureJob job;
    job.Address = QStringLiteral("http://127.0.0.1:1/page.html");
    job.SaveAsImage = true;
    job.ImageFile = dir.filePath(QStringLiteral("page.png"));
    job.CreateThumb = true;
    job.ThumbFile = dir.filePath(QStringLiteral("thumb.png"));
    // With 0 here the thumbnail is sized by ThumbWidth: 30 x 100 at width 15 becomes 15 x 50, and
    // CropThumb then takes off ten rows. Tests that set 2 have it sized by ThumbPercent instead.
    job.FillWidth = 0;
    job.ThumbWidth = 15;
    job.DoCropThumb = true;
    job.CropThumb = 40;
    job.DoCropFull = true;
    job.CropFull = 20;
    job.CopyClipboard = true;
    job.ShowDoneMessage = true;
    return job;
}

TEST(OutputStage, CancelDoesNothingAtAll)
{
    QTemporaryDir dir;
    TCaptureJob job = FullJob(dir);
    // Stamp, printing and opening are added to the full job, so that any step that ran despite the
    // cancel would have something to do.
    job.StampFormat = QStringLiteral("yyyy");
    job.PrintImage = true;
    job.OpenImage = true;
    const QImage before = TwoBandPage();
    QImage page = before;
    RecordingFrontEnd frontEnd(Program::Desktop);
    frontEnd.cancel = true;

    EXPECT_EQ(RunOutputStage(job, page, frontEnd.Output()), OutputOutcome::Cancelled);
    // A cancelled stage returns without the "leave" call that ends the other runs.
    EXPECT_EQ(frontEnd.calls, QStringList{QStringLiteral("cancel test")});
    EXPECT_EQ(page, before);
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// The thumbnail comes first: an unsupported thumbnail extension stops the
// crop, printing (its bad printer index would fail), saving and the rest.
TEST(OutputStage, UnsupportedThumbnailExtensionStopsEverythingAfterIt)
{
    for (const Program program : {Program::Desktop, Program::CommandLine}) {
        SCOPED_TRACE(program == Program::Desktop ? "desktop" : "command line");
        QTemporaryDir dir;
        TCaptureJob job = FullJob(dir);
        job.ThumbFile = dir.filePath(QStringLiteral("thumb.xyz"));
        job.PrintImage = true;
        job.PrinterIndex = 100000;
        if (program == Program::CommandLine)
            job.StampFormat = QStringLiteral("yyyy");
        QImage page = TwoBandPage();
        RecordingFrontEnd frontEnd(program);

        EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())),
                  Failed(TFailureKind::UnsupportedExtension, "Unsupported Thumbnail extention!"));
        QStringList expected{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")};
        // The stamp belongs between the cancel test and "leave": it is applied before the
        // thumbnail is tried, so it is recorded even though the thumbnail fails.
        if (program == Program::CommandLine)
            expected.insert(1, QStringLiteral("stamp"));
        EXPECT_EQ(frontEnd.calls, expected);
        EXPECT_EQ(page.height(), 100) << "the page was cropped";
        EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
    }
}

// Without SaveAsImage neither the clipboard (no display: it would fail), nor
// opening, nor the success message happens; the crop still does.
TEST(OutputStage, WithoutSaveAsImageNothingOfTheImageStepsHappens)
{
    ScopedEnv noDisplay("DISPLAY", std::nullopt);
    QTemporaryDir dir;
    TCaptureJob job = FullJob(dir);
    job.CreateThumb = false;
    job.SaveAsImage = false;
    job.OpenImage = true;
    QImage page = TwoBandPage();
    RecordingFrontEnd frontEnd(Program::Desktop);

    EXPECT_EQ(RunOutputStage(job, page, frontEnd.Output()), OutputOutcome::Completed);
    EXPECT_EQ(frontEnd.calls, (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
    // The crop depends on DoCropFull alone: the page shrinks from 100 rows to 20 although no image
    // is saved.
    EXPECT_EQ(page.height(), 20);
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// Printing comes after the crop and before the image is written; its failure
// is passed on whatever SuppressErrors says.
TEST(OutputStage, PrintFailureEndsTheStageBeforeTheImageIsWritten)
{
    for (const bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "SuppressErrors" : "errors shown");
        QTemporaryDir dir;
        TCaptureJob job = FullJob(dir);
        job.CreateThumb = false;
        job.PrintImage = true;
        job.PrinterIndex = 100000;
        job.SuppressErrors = suppress;
        QImage page = TwoBandPage();
        RecordingFrontEnd frontEnd(Program::Desktop);

        EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())),
                  Failed(TFailureKind::Output, "Printer index out of range"));
        EXPECT_EQ(frontEnd.calls,
                  (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
        // The page is already cropped while the folder is still empty, which places printing
        // between the two steps.
        EXPECT_EQ(page.height(), 20);
        EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
    }
}

TEST(OutputStage, ThumbnailThatCannotBeMadeEndsTheStage)
{
    // By width, the height follows the page's ratio: -5 x 100 / 30 is -16.7 and rounds to -17. By
    // percent, both sides are scaled: -10 turns 30 x 100 into -3 x -10, and 0.5 gives 0.15 x 0.5,
    // where both sides end at 0. Zero and negative sizes have different texts, and a size too
    // large for memory must end as an ordinary failure too.
    struct Case {
        const char* what;
        int fillWidth;
        int thumbWidth;
        double percent;
        const char* text;
    } const cases[] = {
        {"negative width", 0, -5, 0, "Cannot create a thumbnail of -5 x -17 pixels: a size cannot be negative"},
        {"negative percent", 2, 0, -10, "Cannot create a thumbnail of -3 x -10 pixels: a size cannot be negative"},
        {"beyond memory", 2, 0, 1e7, "Not enough memory to create a thumbnail of 3000000 x 10000000 pixels"},
        // An empty thumbnail would be an empty file in place of a good one.
        {"zero width", 0, 0, 0, "Cannot create a thumbnail of 0 x 0 pixels: a size must be at least 1 pixel"},
        {"percent rounding to 0", 2, 0, 0.5,
         "Cannot create a thumbnail of 0 x 0 pixels: a size must be at least 1 pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TCaptureJob job = FullJob(dir);
        job.FillWidth = c.fillWidth;
        job.ThumbWidth = c.thumbWidth;
        job.ThumbPercent = c.percent;
        job.SuppressErrors = true;  // not a write failure: still passed on
        QImage page = TwoBandPage();
        RecordingFrontEnd frontEnd(Program::CommandLine);
        EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())), Failed(TFailureKind::Output, c.text));
        EXPECT_EQ(frontEnd.calls,
                  (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
        // The thumbnail is made before the full crop, so the page keeps all its rows when the
        // thumbnail fails.
        EXPECT_EQ(page.height(), 100);
        EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
    }
}

TEST(OutputStage, PercentTextThatDoesNotConvertEndsTheStage)
{
    QTemporaryDir dir;
    TCaptureJob job = FullJob(dir);
    // The percentage counts only in this mode; sized by width, the job would not depend on the
    // text that fails to convert.
    job.FillWidth = 2;
    QImage page = TwoBandPage();
    RecordingFrontEnd frontEnd(Program::Desktop);
    frontEnd.percentError = QStringLiteral("'1x' is not a valid floating point value");
    EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())),
              Failed(TFailureKind::Output, "'1x' is not a valid floating point value"));
    EXPECT_EQ(frontEnd.calls, (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
    EXPECT_EQ(page.height(), 100);
}

// The whole road with real files: stamp, thumbnail of the whole stamped page,
// its crop, the full crop, the image, the success message.
TEST(OutputStage, ThumbnailShowsTheWholeStampedPageAndTheImageIsCropped)
{
    ScopedEnv noDisplay("DISPLAY", std::nullopt);
    QTemporaryDir dir;
    TCaptureJob job = FullJob(dir);
    // With no display the clipboard step would fail and end the stage before the success message
    // that this test expects.
    job.CopyClipboard = false;
    job.StampFormat = QStringLiteral("yyyy");
    QImage page = TwoBandPage();
    RecordingFrontEnd frontEnd(Program::CommandLine);

    EXPECT_EQ(RunOutputStage(job, page, frontEnd.Output()), OutputOutcome::Completed);
    const QString information = QStringLiteral(
                                    "information: Site http://127.0.0.1:1/page.html was successfully saved as ")
                                + job.ImageFile + QStringLiteral(". [thumbnails: 1]");
    // The number in brackets is taken at the moment of each call. The thumbnail still exists while
    // the message is shown and must be released before "leave".
    EXPECT_EQ(frontEnd.calls, (QStringList{QStringLiteral("cancel test"), QStringLiteral("stamp"), information,
                                           QStringLiteral("leave [thumbnails: 0]")}));

    // 30 x 100 by width 15: 15 x 50, cropped to 40 rows; green 0-4, red 5-29,
    // blue 30-39 (the blue shows it was made before the full crop).
    const QImage thumb = DecodeWithImageMagick(job.ThumbFile);
    ASSERT_EQ(thumb.size(), QSize(15, 40));
    EXPECT_EQ(thumb.pixel(7, 2), kGreen);
    EXPECT_EQ(thumb.pixel(7, 20), kRed);
    EXPECT_EQ(thumb.pixel(7, 35), kBlue);

    const QImage full = DecodeWithImageMagick(job.ImageFile);
    ASSERT_EQ(full.size(), QSize(30, 20));
    // The stamp reaches down to row 9 here, which the thumbnail at half size shows as its green
    // rows 0 to 4. Row 5 is therefore green in the full image and row 15 already red.
    EXPECT_EQ(full.pixel(3, 5), kGreen);
    EXPECT_EQ(full.pixel(3, 15), kRed);
    // The caller's own page is cropped, not a copy made for saving.
    EXPECT_EQ(page.size(), QSize(30, 20));
}

// A failed write of either picture is a failure of its own kind (which "/s"
// keeps out of every box); nothing after it runs.
TEST(OutputStage, WriteFailureEndsTheStage)
{
    ScopedEnv noDisplay("DISPLAY", std::nullopt);  // a clipboard step would fail
    for (const bool thumbnailFails : {false, true}) {
        for (const bool suppress : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(thumbnailFails ? "thumbnail" : "image", suppress ? "SuppressErrors" : "shown")
                             .toStdString());
            QTemporaryDir dir;
            TCaptureJob job = FullJob(dir);
            job.SuppressErrors = suppress;
            // The folder "missing" is not created by the test, so the file cannot be made there.
            // The failure must be of kind Write, not Output, and its text must name the file.
            const QString missing = dir.filePath(QStringLiteral("missing/folder.png"));
            (thumbnailFails ? job.ThumbFile : job.ImageFile) = missing;
            QImage page = TwoBandPage();
            RecordingFrontEnd frontEnd(Program::CommandLine);

            const OutputResult result = RunOutputStage(job, page, frontEnd.Output());
            EXPECT_EQ(result.Outcome, OutputOutcome::Failed);
            EXPECT_EQ(result.Failure.Kind, TFailureKind::Write);
            EXPECT_TRUE(result.Failure.Text.contains(QStringLiteral("folder.png")))
                << result.Failure.Text.toStdString();
            EXPECT_EQ(frontEnd.calls,
                      (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
            // A failed thumbnail ends the stage before the crop and leaves 100 rows; a failed
            // image comes after it, with 20 left.
            EXPECT_EQ(page.height(), thumbnailFails ? 100 : 20);
            // When the image fails, the thumbnail written earlier stays on disk; the stage does
            // not take it back.
            EXPECT_EQ(QFileInfo::exists(job.ThumbFile), !thumbnailFails);
            EXPECT_FALSE(QFileInfo::exists(job.ImageFile));
        }
    }
}

TEST(OutputStage, UnsupportedImageExtensionComesAfterThumbnailAndCrop)
{
    QTemporaryDir dir;
    TCaptureJob job = FullJob(dir);
    // The key is cut to ".jpe", which has no format. The extension is not looked at until the
    // image is saved, so the thumbnail file and the crop are already done by then.
    job.ImageFile = dir.filePath(QStringLiteral("page.jpeg"));
    QImage page = TwoBandPage();
    RecordingFrontEnd frontEnd(Program::CommandLine);

    EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())),
              Failed(TFailureKind::UnsupportedExtension, "Unsupported file extention!"));
    EXPECT_EQ(frontEnd.calls, (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
    EXPECT_TRUE(QFileInfo::exists(job.ThumbFile));
    EXPECT_FALSE(QFileInfo::exists(job.ImageFile));
    EXPECT_EQ(page.height(), 20);
}

TEST(OutputStage, ClipboardFailureComesAfterTheImageAndBeforeTheMessage)
{
    ScopedEnv noDisplay("DISPLAY", std::nullopt);
    // Neither the helper process nor this program (on the offscreen
    // platform) has a clipboard to offer the picture on.
    for (const Program program : {Program::CommandLine, Program::Desktop}) {
        SCOPED_TRACE(program == Program::CommandLine ? "command line" : "desktop");
        QTemporaryDir dir;
        TCaptureJob job = FullJob(dir);
        job.SuppressErrors = true;  // not a write failure: still passed on
        QImage page = TwoBandPage();
        RecordingFrontEnd frontEnd(program);
        EXPECT_EQ(Failure(RunOutputStage(job, page, frontEnd.Output())),
                  Failed(TFailureKind::Output, "Cannot open clipboard"));
        // No "information" entry: the success message is not shown unless the clipboard step
        // succeeded as well.
        EXPECT_EQ(frontEnd.calls,
                  (QStringList{QStringLiteral("cancel test"), QStringLiteral("leave [thumbnails: 0]")}));
        // The image was saved before the clipboard was tried, and the later failure does not
        // remove it.
        EXPECT_TRUE(QFileInfo::exists(job.ImageFile));
    }
}

}  // namespace
