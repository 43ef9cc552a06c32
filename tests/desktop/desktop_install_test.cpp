// `cmake --install` of this build: Pixelpress, its help file, its menu entry
// and its icons where the freedesktop conventions expect them.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "help/help_file.h"
#include "support/decoders.h"
#include "support/files.h"
#include "support/program_runner.h"

namespace {

constexpr int kToolDeadlineMs = 240000;

TEST(DesktopInstall, PutsProgramHelpMenuEntryAndIconsInTheirPlaces)
{
    QTemporaryDir prefix;
    const ProgramResult install = RunProgram(QStringLiteral(PIX_CMAKE_COMMAND),
                                             {QStringLiteral("--install"), QStringLiteral(PIX_BINARY_DIR),
                                              QStringLiteral("--prefix"), prefix.path()},
                                             kToolDeadlineMs);
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString() << install.errors.toStdString();
    const QString root = prefix.path();

    const QString program = root + QStringLiteral("/bin/Pixelpress");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // The help file in the installation's data folder, where the installed
    // program looks for it, and the same book as the one built.
    const QString help = root + QStringLiteral("/share/pixelpress/Pixelpress.chm");
    ASSERT_TRUE(QFileInfo::exists(help));
    EXPECT_EQ(ReadAll(help), ReadAll(QStringLiteral(PIX_HELP_FILE)));
    EXPECT_EQ(FindHelpFile(program), help);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/bin/Pixelpress.chm")));

    // The menu entry: valid, starting the program without any argument (an
    // argument would keep the settings from being saved), with its icon.
    const QString entry = root + QStringLiteral("/share/applications/pixelpress.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    const ProgramResult validate = RunProgram(QStringLiteral("desktop-file-validate"), {entry}, kToolDeadlineMs);
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString() << validate.errors.toStdString();
    const QByteArray text = ReadAll(entry);
    EXPECT_TRUE(text.contains("\nExec=Pixelpress\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=pixelpress\n"));
    EXPECT_TRUE(text.contains("\nName=Pixelpress\n"));

    // The icon: scalable, and drawn at each usual size.
    const QString icons = root + QStringLiteral("/share/icons/hicolor/");
    EXPECT_TRUE(ReadAll(icons + QStringLiteral("scalable/apps/pixelpress.svg")).contains("<svg"));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = icons + QStringLiteral("%1x%1/apps/pixelpress.png").arg(size);
        EXPECT_EQ(Identify(png), QStringLiteral("PNG %1x%1").arg(size)) << png.toStdString();
        const QImage picture = DecodeIndependently(png);
        ASSERT_FALSE(picture.isNull()) << png.toStdString();
        // Not blank: the page's outline is drawn.
        EXPECT_NE(picture.pixel(size / 2, size / 2), picture.pixel(0, 0)) << size;
    }
}

}  // namespace
