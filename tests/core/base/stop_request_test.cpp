#include <gtest/gtest.h>

#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "base/atomic_file_writer.h"
#include "base/stop_request.h"
#include "encoders/png_encoder.h"
#include "output/halftone.h"
#include "output/image_writer.h"
#include "output/output_stage.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace {

// A stop request lasts for the life of the process: it is made in a child.
TEST(StopRequest, LongStepsGiveUpAndEveryOldFileStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"raw.bin", "page.png", "page.jpg", "thumb.bmp"})
        ASSERT_TRUE(WriteText(dir.filePath(QLatin1String(name)), "old"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIX_STOP_TEST_FOLDER"), dir.path());

    const ProgramResult child = RunTestInChild(QStringLiteral("StopRequestChild.DISABLED_AfterAStop"), environment);
    ASSERT_TRUE(child.finished) << child.errors.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
    for (const char* name : {"raw.bin", "page.png", "page.jpg", "thumb.bmp"})
        EXPECT_EQ(ReadAll(dir.filePath(QLatin1String(name))), QByteArray("old")) << name;
    EXPECT_EQ(FolderEntries(dir.path()).size(), 4) << "a new or temporary file was left";
}

class SilentFrontEnd : public OutputFrontEnd {
public:
    bool ShowInformation(const QString&) override { return true; }
};

TEST(StopRequestChild, DISABLED_AfterAStop)
{
    const QDir dir(qEnvironmentVariable("PIX_STOP_TEST_FOLDER"));
    ASSERT_TRUE(dir.exists());
    QImage page(640, 480, QImage::Format_RGB16);
    page.fill(Qt::blue);
    RequestStop();
    ASSERT_TRUE(StopRequested());

    EXPECT_THROW(WriteFileAtomically(dir.filePath("raw.bin"), "new"), StoppedError);
    EXPECT_THROW(EncodePng(page), StoppedError);
    QImage thumb(64, 48, QImage::Format_RGB32);
    EXPECT_THROW(HalftoneStretch(page, thumb), StoppedError);
    const Result<void> written = WriteImageFile(page, dir.filePath("page.jpg"), PictureRole::FullImage);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.FailureKind(), TFailureKind::Stopped);

    // A stop is no failed write, which "/s" would silence: the stage tells
    // it as a stop.
    TCaptureJob job;
    job.ImageFile = dir.filePath("page.png");
    job.CreateThumb = true;
    job.ThumbFile = dir.filePath("thumb.bmp");
    job.ThumbWidth = 64;
    job.SuppressErrors = true;
    SilentFrontEnd frontEnd;
    const OutputResult result = RunOutputStage(job, page, frontEnd);
    EXPECT_EQ(result.Outcome, OutputOutcome::Failed);
    EXPECT_EQ(result.Failure.Kind, TFailureKind::Stopped);
}

}  // namespace
