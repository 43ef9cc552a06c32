// The output stage whose files are written on a worker: the same steps, the
// same calls and the same files as the stage run at once, with the stage
// going on from the event loop while each file is written.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>

#include "output/output_stage.h"
#include "output/thumb_bitmap.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/recording_front_end.h"
#include "support/wait_until.h"

namespace {

using Program = RecordingFrontEnd::Program;

// Red above row 60, blue below, on an odd size.
QImage Page()
{
    return MakePage(31, 101, [](int x, int y) { return y < 60 ? qRgb(255, 0, 0) : qRgb(0, 0, x * 8); });
}

TCaptureJob JobIn(const QTemporaryDir& dir)
{
    TCaptureJob job;
    job.Address = QStringLiteral("http://127.0.0.1:1/page.html");
    job.SaveAsImage = true;
    job.ImageFile = dir.filePath(QStringLiteral("page.bmp"));
    job.CreateThumb = true;
    job.ThumbFile = dir.filePath(QStringLiteral("thumb.png"));
    job.ThumbWidth = 15;
    job.DoCropThumb = true;
    job.CropThumb = 40;
    job.DoCropFull = true;
    job.CropFull = 70;
    job.ShowDoneMessage = true;
    job.StampFormat = QStringLiteral("yyyy");
    return job;
}

// What one stage did: its outcome, the front end's calls, the page as left,
// and the folder's files with their bytes.
struct StageRecord {
    OutputOutcome outcome = OutputOutcome::Completed;
    TCaptureFailure failure;
    QStringList calls;
    QImage page;
    std::map<QString, QByteArray> files;
    bool endedWithinStart = false;
};

StageRecord Record(const QTemporaryDir& dir, RecordingFrontEnd& frontEnd, const OutputResult& result,
                   const QImage& page)
{
    StageRecord record;
    record.outcome = result.Outcome;
    // The folders differ; what is told of them may not.
    record.failure = result.Failure;
    record.failure.Text.replace(dir.path(), QStringLiteral("DIR"));
    record.calls = frontEnd.calls;
    record.calls.replaceInStrings(dir.path(), QStringLiteral("DIR"));
    record.page = page;
    for (const QString& name : FolderEntries(dir.path()))
        record.files[name] = ReadAll(dir.filePath(name));
    return record;
}

StageRecord AtOnce(const std::function<void(TCaptureJob&, const QTemporaryDir&)>& shape, Program program)
{
    QTemporaryDir dir;
    TCaptureJob job = JobIn(dir);
    shape(job, dir);
    QImage page = Page();
    RecordingFrontEnd frontEnd(program);
    const OutputResult result = RunOutputStage(job, page, frontEnd.Output());
    return Record(dir, frontEnd, result, page);
}

StageRecord OnWorker(const std::function<void(TCaptureJob&, const QTemporaryDir&)>& shape, Program program)
{
    QTemporaryDir dir;
    TCaptureJob job = JobIn(dir);
    shape(job, dir);
    QImage page = Page();
    RecordingFrontEnd frontEnd(program);
    std::optional<OutputResult> result;
    auto stage = std::make_unique<OutputStage>(job, page, frontEnd.Output(), nullptr);
    stage->Start([&](const OutputResult& end) { result = end; });
    const bool endedWithinStart = result.has_value();
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(ThumbBitmap::LiveCount(), 0);
    StageRecord record = Record(dir, frontEnd, result.value_or(OutputResult{}), page);
    record.endedWithinStart = endedWithinStart;
    return record;
}

TEST(OutputStageOnWorker, SameCallsFilesAndOutcomesAsTheStageRunAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(TCaptureJob&, const QTemporaryDir&)> shape;
        // Whether the stage waits for a file on the worker.
        bool writes;
    } const cases[] = {
        {"thumbnail, crops and the page", [](TCaptureJob&, const QTemporaryDir&) {}, true},
        {"the page alone",
         [](TCaptureJob& job, const QTemporaryDir&) {
             job.CreateThumb = false;
             job.DoCropFull = false;
         },
         true},
        {"unsupported page extension",
         [](TCaptureJob& job, const QTemporaryDir& dir) { job.ImageFile = dir.filePath(QStringLiteral("page.xyz")); },
         true},
        {"unsupported thumbnail extension",
         [](TCaptureJob& job, const QTemporaryDir& dir) { job.ThumbFile = dir.filePath(QStringLiteral("t.xyz")); },
         false},
        {"page in a missing folder",
         [](TCaptureJob& job, const QTemporaryDir& dir) {
             job.ImageFile = dir.filePath(QStringLiteral("missing/page.png"));
         },
         true},
        {"thumbnail in a missing folder",
         [](TCaptureJob& job, const QTemporaryDir& dir) {
             job.ThumbFile = dir.filePath(QStringLiteral("missing/thumb.gif"));
         },
         true},
        {"no image at all",
         [](TCaptureJob& job, const QTemporaryDir&) {
             job.CreateThumb = false;
             job.SaveAsImage = false;
         },
         false},
    };
    for (const Case& c : cases) {
        for (const Program program : {Program::Desktop, Program::CommandLine}) {
            SCOPED_TRACE(std::string(c.name) + (program == Program::Desktop ? ", desktop" : ", command line"));
            const StageRecord once = AtOnce(c.shape, program);
            const StageRecord worker = OnWorker(c.shape, program);
            EXPECT_EQ(worker.outcome, once.outcome);
            EXPECT_EQ(worker.failure.Kind, once.failure.Kind);
            EXPECT_EQ(worker.failure.Text.toStdString(), once.failure.Text.toStdString());
            EXPECT_EQ(worker.calls.join("; ").toStdString(), once.calls.join("; ").toStdString());
            EXPECT_EQ(worker.page, once.page);
            EXPECT_EQ(worker.files, once.files);
            // A file is written off the caller's stack: the stage ends from
            // the event loop.
            EXPECT_EQ(worker.endedWithinStart, !c.writes);
        }
    }
}

// Formats written on the worker give the very bytes of the writer run at
// once, the metafiles (recorded against the screen) included.
TEST(OutputStageOnWorker, EveryFormatGivesTheSameBytes)
{
    for (const char* extension : {".bmp", ".jpg", ".png", ".gif", ".wmf", ".emf"}) {
        SCOPED_TRACE(extension);
        const auto shape = [extension](TCaptureJob& job, const QTemporaryDir& dir) {
            job.CreateThumb = false;
            job.ImageFile = dir.filePath(QStringLiteral("page") + QLatin1String(extension));
        };
        const StageRecord once = AtOnce(shape, Program::CommandLine);
        const StageRecord worker = OnWorker(shape, Program::CommandLine);
        ASSERT_EQ(once.files.size(), 1u);
        EXPECT_EQ(worker.files, once.files);
    }
}

// A stage dropped while its file is written stops there: no later step, no
// call of its end, no file left behind.
TEST(OutputStageOnWorker, DroppedWhileWritingLeavesNothing)
{
    QTemporaryDir dir;
    TCaptureJob job = JobIn(dir);
    job.CreateThumb = false;
    QImage page = MakePage(2000, 3000, [](int x, int y) { return qRgb(x & 255, y & 255, 0); });
    RecordingFrontEnd frontEnd(Program::CommandLine);
    bool ended = false;
    {
        OutputStage stage(job, page, frontEnd.Output(), nullptr);
        stage.Start([&](const OutputResult&) { ended = true; });
    }
    RunEventLoopFor(50);
    EXPECT_FALSE(ended);
    EXPECT_EQ(frontEnd.calls, (QStringList{QStringLiteral("cancel test"), QStringLiteral("stamp")}));
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

}  // namespace
