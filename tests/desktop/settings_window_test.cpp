/*
 * Closes and reopens the main window and checks what of its state survives through the settings
 * file. Each test works on a form made by the fixture, alters it through its controls as a user
 * would, then closes it, since closing is what writes the file. The first compares one text
 * description taken before and after a restart, the second expects no file at all, and the third
 * makes the write fail and then succeed.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QSpinBox>

#include "desktop/settings_description.h"
#include "desktop/window_fixture.h"
#include "settings/settings_store.h"
#include "support/read_only_folder.h"
#include "support/wait_until.h"

namespace {

class SettingsWindowTest : public WindowTest {
protected:
    QString Describe() { return DescribeSettings(TSettingsControls::Find(Form(), &options_)); }

    // A file that cannot be opened gives an empty array, just as an empty one does, so the
    // baseline must be checked as non-empty before it is compared.
    static QByteArray ReadFile()
    {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every kept choice away from its starting state, as a user makes it.
    void SetEveryControl()
    {
        SetChecked("CheckBoxSave", true);
        SetChecked("CheckBoxThumb", true);
        SetChecked("CheckBoxPrint", true);
        Click("RadioButtonFull");
        // The crop box has to be ticked before the custom size is chosen: with that choice it is
        // disabled, and a click would not change it. The thumbnail's crop box likewise comes
        // before the height rule.
        SetChecked("CheckBoxCrop", true);
        Control<QSpinBox>("EditCrop")->setValue(700);
        Click("RadioButtonCustom");
        Control<QSpinBox>("EditWidth")->setValue(801);
        Control<QSpinBox>("EditHeight")->setValue(602);
        SetChecked("CheckBoxOpen", true);
        SetChecked("CheckBoxClipboard", true);
        Click("RadioButtonThumbWidth");
        Control<QSpinBox>("EditThumbWidth")->setValue(321);
        SetChecked("CheckBoxCropThumb", true);
        Control<QSpinBox>("EditCropThumb")->setValue(333);
        Click("RadioButtonThumbHeight");
        Control<QSpinBox>("EditThumbHeight")->setValue(222);
        auto* history = Control<QComboBox>("ComboBoxAddress");
        // Inserting at index 0 reverses the list, so first.example ends up on top.
        for (const char* address : {"http://third.example/", "http://second.example/", "http://first.example/"})
            history->insertItem(0, QString::fromLatin1(address));
        Form()->move(140, 90);
    }

    TWindowOptions options_;
};

TEST_F(SettingsWindowTest, EveryControlIsAsItWasAfterARestart)
{
    OpenWindow();
    SetEveryControl();
    const QString before = Describe();
    // The width 321 is kept although the height rule is the one chosen.
    EXPECT_EQ(before.toStdString(),
              "pos=140,90 open=1 size=custom 801x602 crop=1/700 thumb=1 rule=height tw=321 th=222 "
              "urls=http://first.example/|http://second.example/|http://third.example/ save=1 print=1 "
              "clip=1 cropthumb=1/333");
    CloseWindow();
    ASSERT_TRUE(QFile::exists(SettingsFilePath()));

    OpenWindow();
    EXPECT_EQ(Describe().toStdString(), before.toStdString());
    // The groups and boxes follow the values read.
    for (const char* group : {"GroupBoxSize", "GroupBoxTumb", "GroupBoxPrint"})
        EXPECT_TRUE(Control<QGroupBox>(group)->isEnabled()) << group;
    EXPECT_TRUE(Control<QSpinBox>("EditWidth")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>("CheckBoxCrop")->isEnabled());
    EXPECT_TRUE(Control<QSpinBox>("EditThumbHeight")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>("CheckBoxCropThumb")->isEnabled());
    // The addresses come back as history only; the edit line starts empty.
    EXPECT_EQ(Control<QComboBox>("ComboBoxAddress")->currentText(), QString());
}

TEST_F(SettingsWindowTest, StartedWithAnArgumentTheWindowWritesNothing)
{
    OpenWindow(true);
    SetEveryControl();
    CloseWindow();
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_FALSE(QDir(QFileInfo(SettingsFilePath()).absolutePath()).exists());
}

TEST_F(SettingsWindowTest, AFailedWriteKeepsTheWindowOpenAndTheNextCloseTriesAgain)
{
    OpenWindow();
    CloseWindow();
    const QByteArray before = ReadFile();
    ASSERT_FALSE(before.isEmpty());
    const QString folder = QFileInfo(SettingsFilePath()).absolutePath();

    OpenWindow();
    // Gives the window something to save that differs from the file, so an unchanged file proves
    // that nothing was written.
    SetChecked("CheckBoxSave", true);
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.IsReadOnly())
            GTEST_SKIP() << "this file system cannot make " << folder.toStdString() << " read-only";
        dialogs.Expect();
        // CloseWindow would destroy the form even when it refuses to close, and the checks below
        // need it alive.
        Form()->close();
        ASSERT_TRUE(dialogs.WaitForDialogs(1));
        const SeenDialog& box = dialogs.Seen()[0];
        EXPECT_EQ(box.className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box.title, QStringLiteral("Pixelpress"));
        EXPECT_EQ(box.icon, int(QMessageBox::Critical));
        // No full stop: the text ends in a character that sorts before it.
        EXPECT_EQ(box.text.toStdString(), "Failed to set data for 'WindowTop'");
        EXPECT_TRUE(Form()->isVisible());
        EXPECT_EQ(WindowState(), QStringLiteral("idle"));
        EXPECT_EQ(ReadFile(), before);
        // Hidden files are listed too, so a leftover partial file would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Pixelpress.reg"});
    }
    // Writable again: this close saves and ends the window.
    Form()->close();
    EXPECT_FALSE(Form()->isVisible());
    // The box ticked before the failed close is saved by the second one.
    EXPECT_TRUE(ReadFile().contains("\"SaveAsImage\"=dword:00000001\n"));
}

}  // namespace
