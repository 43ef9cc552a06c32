/*
 * Checks that the desktop's default program receives a picture's path unchanged, and that the
 * success message inserts its two values literally. The parent test prepares a desktop
 * configuration in a temporary folder, hands the path over in an environment variable and runs the
 * disabled test in a child process. It then waits for the file in which the default program
 * records its argument.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "output/open_file.h"
#include "support/program_runner.h"
#include "support/recording_viewer.h"

namespace {

// The opening process, run with the desktop configuration of the test.
TEST(OutputOpenFileOpener, DISABLED_Child)
{
    // Ordinary runs skip this test; the parent starts it by name. The line printed afterwards
    // proves to the parent that the call returned.
    OpenImageFile(qEnvironmentVariable("PIX_OPEN_TEST_FILE"));
    std::printf("asked\n");
}

// A temporary desktop configuration whose default program for PNG pictures
// records the path it was given.
TEST(OutputOpenFile, DefaultProgramGetsThePathUnchanged)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const RecordingViewer viewer(root);
    ASSERT_TRUE(viewer.IsReady());
    const QString record = viewer.RecordPath();

    const QString folder = root + QStringLiteral("/my pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Spaces, quotes and two shell commands: if the name ever went through a shell, touch would
    // create the files that the parent looks for at the end.
    const QString name = QStringLiteral("a 'b' \"c\" $(touch pwned) `touch pwned2`.png");
    const QString picture = folder + QLatin1Char('/') + name;
    QImage(3, 2, QImage::Format_RGB32).save(picture, "PNG");

    QProcessEnvironment environment = viewer.Apply(QProcessEnvironment::systemEnvironment(), QStringLiteral(":65002"));
    // A relative path counts from the current folder.
    environment.insert(QStringLiteral("PIX_OPEN_TEST_FILE"), QStringLiteral("my pictures/") + name);

    const ProgramResult opener = RunTestInChild(QStringLiteral("OutputOpenFileOpener.DISABLED_Child"), environment,
                                                60000, root);
    ASSERT_TRUE(opener.finished) << opener.errors.toStdString();
    EXPECT_TRUE(opener.output.contains("asked\n"));

    // The default program may still be starting when the child has ended, so its record is awaited
    // for up to 30 seconds.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(50);
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "the default program was not started";
    // The child was given a relative path, but the program must get the absolute one.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), picture);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/pwned2")));
}

TEST(OutputOpenFile, SuccessMessage)
{
    // The address and the file name contain place markers themselves. Filling in one value after
    // the other could replace a marker inside the first.
    EXPECT_EQ(SuccessMessageText(QStringLiteral("http://x/%1"), QStringLiteral("C:/a %2.png")),
              QStringLiteral("Site http://x/%1 was successfully saved as C:/a %2.png."));
}

}  // namespace
