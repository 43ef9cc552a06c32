/*
 * Checks that opening a picture hands its exact path to the desktop's default program, and that
 * the success message keeps its arguments literal. The first needs its own environment, so the
 * test builds a private desktop configuration in a temporary folder and starts this same
 * executable again, filtered to the disabled test that makes the call. The registered viewer is a
 * script that writes its argument to a file, which the parent waits for and compares.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "output/open_file.h"
#include "output/output_test_util.h"

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    // Closed when the helper returns, so the text is on disk before another process reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The opening process, run with the desktop configuration of the test.
TEST(OutputOpenFileOpener, DISABLED_Child)
{
    // Skipped in ordinary runs by its DISABLED_ prefix; the parent asks for it explicitly and
    // passes the path in the environment.
    OpenImageFile(qEnvironmentVariable("PIX_OPEN_TEST_FILE"));
    std::printf("asked\n");
}

// A temporary desktop configuration whose default program for PNG pictures
// records the path it was given.
TEST(OutputOpenFile, DefaultProgramGetsThePathUnchanged)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("data/applications")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("config")));
    const QString record = root + QStringLiteral("/opened.txt");
    const QString viewer = root + QStringLiteral("/viewer.sh");
    // Written under another name and then moved, so the record never exists half written while the
    // parent polls for it. The printf adds no newline, which keeps the comparison exact.
    WriteText(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.toUtf8() + ".part\"\nmv \"" + record.toUtf8()
                          + ".part\" \"" + record.toUtf8() + "\"\n");
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteText(root + QStringLiteral("/data/applications/pixtest-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Pixtest Viewer\nExec=" + viewer.toUtf8()
                  + " %f\nMimeType=image/png;\n");
    WriteText(root + QStringLiteral("/config/mimeapps.list"),
              "[Default Applications]\nimage/png=pixtest-viewer.desktop\n");

    const QString folder = root + QStringLiteral("/my pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Quotes, spaces and command substitutions: a shell that evaluated the name would split it or
    // run touch.
    const QString name = QStringLiteral("a 'b' \"c\" $(touch pwned) `touch pwned2`.png");
    const QString picture = folder + QLatin1Char('/') + name;
    QImage(3, 2, QImage::Format_RGB32).save(picture, "PNG");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    // The system folders stay for the MIME database; our configuration comes first.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/data:/usr/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65002"));  // xdg-open's test for a desktop
    // These could steer xdg-open to a particular desktop's opener or to a browser instead of the
    // configuration above.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "WAYLAND_DISPLAY", "BROWSER"})
        environment.remove(QString::fromLatin1(variable));
    // A relative path counts from the current folder.
    environment.insert(QStringLiteral("PIX_OPEN_TEST_FILE"), QStringLiteral("my pictures/") + name);

    QProcess opener;
    opener.setProcessEnvironment(environment);
    opener.setWorkingDirectory(root);
    opener.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=OutputOpenFileOpener.DISABLED_Child"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(opener.waitForFinished(60000));
    EXPECT_TRUE(opener.readAllStandardOutput().contains("asked\n"));

    // The viewer may still be running after the opener has exited, so its record is awaited
    // separately.
    QDeadlineTimer deadline(30000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(50);
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "the default program was not started";
    // The child was given "my pictures/..." relative to root, yet the program must receive the
    // absolute path.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), picture);
    // The touch commands name relative files, and the opener runs in root, so an expanded name
    // would leave them here.
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/pwned2")));
}

TEST(OutputOpenFile, SuccessMessage)
{
    // Placeholders inside the arguments must survive: with chained arg() calls, the %1 in the
    // address would be replaced by the file name.
    EXPECT_EQ(SuccessMessageText(QStringLiteral("http://x/%1"), QStringLiteral("C:/a %2.png")),
              QStringLiteral("Site http://x/%1 was successfully saved as C:/a %2.png."));
}

}  // namespace
