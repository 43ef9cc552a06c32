/*
 * Tests how the window's settings are read from and written to a registry file in text form. Most
 * tests write such a file, read it into a set of controls that has no visible window, and compare
 * the one-line description of the result; others write from the controls and compare the bytes of
 * the file. The fixture points XDG_CONFIG_HOME at a temporary folder before any path is asked for,
 * so each test starts without a file. The last test reads values through TRegistry directly.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "base/capture_error.h"
#include "desktop/settings_description.h"
#include "settings/registry.h"
#include "settings/settings_store.h"
#include "ui_main_form.h"

namespace {

// Ends inside the key's section, so any value lines added after it belong to this key.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress]\n";

// Every value, as a window with all choices made would store them.
const QByteArray kFullValues = "\"WindowTop\"=dword:00000014\n"
                               "\"WindowLeft\"=dword:0000001e\n"
                               "\"OpenImage\"=dword:00000001\n"
                               "\"ImageOption\"=dword:00000002\n"
                               "\"ImageWidth\"=dword:00000320\n"
                               "\"ImageHeight\"=dword:00000258\n"
                               "\"url1\"=\"http://a/\"\n"
                               "\"url2\"=\"http://b/\"\n"
                               "\"CropFull\"=dword:000001f4\n"
                               "\"DoCropFull\"=dword:00000001\n"
                               "\"CreateThumb\"=dword:00000001\n"
                               "\"FillWidth\"=dword:00000001\n"
                               "\"ThumbWidth\"=dword:00000096\n"
                               "\"ThumbHeight\"=dword:00000078\n"
                               "\"SaveAsImage\"=dword:00000001\n"
                               "\"PrintImage\"=dword:00000001\n"
                               "\"CopyClipboard\"=dword:00000001\n"
                               "\"CropThumb\"=dword:0000005a\n"
                               "\"DoCropThumb\"=dword:00000001\n";

// What kFullValues reads as. The position is written left first, so 0x1e and 0x14 give "30,20";
// 0x320 x 0x258 is 800x600, 0x1f4 is 500, 0x96 and 0x78 are 150 and 120, and 0x5a is 90.
// ImageOption 2 is Custom and FillWidth 1 is the Height rule.
const QString kFullState = "pos=30,20 open=1 size=custom 800x600 crop=1/500 thumb=1 rule=height tw=150 th=120 "
                           "urls=http://a/|http://b/ save=1 print=1 clip=1 cropthumb=1/90";

// These numbers come back in the expected states wherever no size was read, as 1280x1024.
const QSize kScreen{1280, 1024};

// The full values with the line of name replaced (an empty line: removed).
QByteArray FullWith(const char* name, const QByteArray& line)
{
    QByteArray values;
    for (const QByteArray& each : kFullValues.split('\n')) {
        // The text ends with a line break, so split() gives an empty last piece, which would add a
        // blank line.
        if (each.isEmpty())
            continue;
        // The quotes and the equals sign belong to the match: "CropFull" must not hit
        // "DoCropFull", nor "CropThumb" hit "DoCropThumb".
        if (each.startsWith("\"" + QByteArray(name) + "\"=")) {
            if (!line.isEmpty())
                values += line + '\n';
        } else {
            values += each + '\n';
        }
    }
    return kHeader + values;
}

QByteArray Without(const char* name)
{
    return FullWith(name, {});
}

// The window's controls as the form file makes them, in the starting state
// that the window sets up before it reads the settings.
class Controls {
public:
    explicit Controls(QSize screen)
    {
        // Creates the controls as children of host_, so it comes before the values are set and
        // before Get looks for them.
        ui_.setupUi(&host_);
        ui_.EditWidth->setValue(screen.width());
        ui_.EditThumbWidth->setValue(screen.width());
        ui_.EditHeight->setValue(screen.height());
        ui_.EditThumbHeight->setValue(screen.height());
    }
    // Each call looks the controls up again, but they are the same widgets and the same options_,
    // so a change made through one result shows in the next.
    TSettingsControls Get() { return TSettingsControls::Find(&host_, &options_); }
    QString Describe() { return DescribeSettings(Get()); }
    TWindowOptions& Options() { return options_; }

private:
    QWidget host_;
    Ui::TPixelpressMainForm ui_;
    TWindowOptions options_;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // dir_ is already made when this body runs. The variable has to be set before the first
    // SettingsFilePath(), or the tests would read and overwrite the user's own settings.
    SettingsStoreTest() { qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit()); }

    void WriteFile(const QByteArray& bytes) const
    {
        // The temporary folder starts empty, so the folders on the way to the file are made first.
        // A failed ASSERT leaves this helper alone, not the test that called it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFilePath()).absolutePath()));
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadFile() const
    {
        QFile file(SettingsFilePath());
        // A missing file gives empty bytes, so the comparison in the test fails with a readable
        // difference.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString ReadInto(QSize screen = kScreen) const
    {
        // New controls for each read, so that nothing left by an earlier case can pass for a value
        // that was read.
        Controls controls(screen);
        ReadSettings(controls.Get(), screen);
        return controls.Describe();
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, StoredPlaceIsUnderTheUsersConfigurationFolder)
{
    EXPECT_EQ(SettingsFilePath(), dir_.filePath(QStringLiteral("config/Norvalen/Pixelpress.reg")));
}

struct ReadCase {
    const char* what;
    std::function<QByteArray()> file;  // null: no file
    QSize screen;
    QString expected;
};

TEST_F(SettingsStoreTest, ReadsEachCaseIntoTheControls)
{
    // The state before anything is read, with no size and no thumbnail rule chosen. Cases that
    // find no key at all expect the same line with size=full.
    const QString start = "pos=0,0 open=0 size=none 1280x1024 crop=0/200 thumb=0 rule=none tw=1280 th=1024 urls= "
                          "save=0 print=0 clip=0 cropthumb=0/200";
    // The end of the line when a read breaks off inside the key: save is on and the rest off,
    // although kFullValues stores 1 for print, clip and the thumbnail crop too. A case that ends
    // in this text shows that the later values were not taken.
    const QString outer = "save=1 print=0 clip=0 cropthumb=0/200";
    // Two kinds of faulty value are told apart. Some end the read, and what was read before stays:
    // without ImageWidth the position, OpenImage and Custom are kept and the rest is as at the
    // start. Others fall back alone and the read goes on: without CropFull the crop is off at the
    // screen's height, 1024, and without CropThumb on a screen 768 high the value is 76, which
    // fits a tenth of 768 with the fraction cut.
    const ReadCase cases[] = {
        {"no file: Full Page and nothing else", nullptr, kScreen, QString(start).replace("size=none", "size=full")},
        {"a file without the key",
         [] {
             return QByteArray(
                 "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Other]\n\"WindowTop\"=dword:00000001\n");
         },
         kScreen, QString(start).replace("size=none", "size=full")},
        {"every value", [] { return kHeader + kFullValues; }, kScreen, kFullState},
        {"WindowTop missing: nothing else is read", [] { return Without("WindowTop"); }, kScreen,
         QString(start).replace("save=0 print=0", "save=1 print=0")},
        {"ImageOption 2 without ImageWidth", [] { return Without("ImageWidth"); }, kScreen,
         "pos=30,20 open=1 size=custom 1280x1024 crop=0/200 thumb=0 rule=none tw=1280 th=1024 urls= " + outer},
        {"ImageOption 7 selects nothing and the read goes on",
         [] { return FullWith("ImageOption", "\"ImageOption\"=dword:00000007"); }, kScreen,
         QString(kFullState).replace("size=custom 800x600", "size=none 1280x1024")},
        {"DoCropFull 1 without CropFull", [] { return Without("CropFull"); }, kScreen,
         QString(kFullState).replace("crop=1/500", "crop=0/1024")},
        {"CropThumb missing on a screen 768 pixels high", [] { return Without("CropThumb"); }, QSize(1366, 768),
         QString(kFullState).replace("cropthumb=1/90", "cropthumb=0/76")},
        {"OpenImage stored as a string", [] { return FullWith("OpenImage", "\"OpenImage\"=\"1\""); }, kScreen,
         "pos=30,20 open=0 size=none 1280x1024 crop=0/200 thumb=0 rule=none tw=1280 th=1024 urls= " + outer},
        {"url4 missing: url1 to url3",
         [] { return FullWith("url2", "\"url2\"=\"http://b/\"\n\"url3\"=\"http://c/\"\n\"url5\"=\"http://e/\""); },
         kScreen, QString(kFullState).replace("urls=http://a/|http://b/", "urls=http://a/|http://b/|http://c/")},
        {"an address stored as a number ends the read", [] { return FullWith("url2", "\"url2\"=dword:00000001"); },
         kScreen,
         "pos=30,20 open=1 size=custom 800x600 crop=1/500 thumb=1 rule=height tw=150 th=120 urls=http://a/ " + outer},
        {"FillWidth missing: the Width rule", [] { return Without("FillWidth"); }, kScreen,
         QString(kFullState).replace("rule=height", "rule=width")},
        {"FillWidth 5 selects nothing", [] { return FullWith("FillWidth", "\"FillWidth\"=dword:00000005"); }, kScreen,
         QString(kFullState).replace("rule=height", "rule=none")},
        {"ThumbWidth and ThumbHeight missing",
         [] { return Without("ThumbHeight").replace("\"ThumbWidth\"=dword:00000096\n", ""); }, kScreen,
         QString(kFullState).replace("tw=150 th=120", "tw=200 th=1024")},
        {"a malformed line is a missing value",
         [] { return FullWith("CreateThumb", "\"CreateThumb\"=dword:0000000g"); }, kScreen,
         QString(kFullState).replace("thumb=1 rule", "thumb=0 rule")},
        {"a malformed WindowTop ends the read", [] { return FullWith("WindowTop", "\"WindowTop\"=dword:"); }, kScreen,
         QString(start).replace("save=0 print=0", "save=1 print=0")},
        {"a file cut off in the middle of a line",
         [] {
             const QByteArray full = kHeader + kFullValues;
             // The 16 bytes kept of the line are "ThumbWidth"=dwo, with its quotes. The values
             // before the cut are still read, while the width falls back to 200 and the height to
             // 1024.
             return full.left(full.indexOf("\"ThumbWidth\"=dword:") + 16);
         },
         kScreen,
         "pos=30,20 open=1 size=custom 800x600 crop=1/500 thumb=1 rule=height tw=200 th=1024 "
         "urls=http://a/|http://b/ "
             + outer},
        {"negative positions, hex(4) numbers, CRLF line ends, a byte order mark and other letter case",
         [] {
             // ffffffec is -20 as a signed 32-bit number. The hex(4) bytes stand lowest first, so
             // 96,00,00,00 is 0x96, or 150, and the backslash carries them over to a second line.
             QByteArray file = "\xEF\xBB\xBF"
                               + FullWith("WindowTop", "\"windowtop\"=dword:ffffffec")
                                     .replace("\"ThumbWidth\"=dword:00000096",
                                              "\"ThumbWidth\"=hex(4):96,00,\\\n  00,00");
             // Done last, so that the break inside the continued hex value becomes CRLF as well.
             return file.replace("\n", "\r\n");
         },
         kScreen, QString(kFullState).replace("pos=30,20", "pos=30,-20")},
        {"garbage",
         [] {
             // Made with a length, because a string literal that starts with a zero byte would be
             // taken as empty.
             QByteArray garbage(1, '\0');
             return garbage + "\xff[garbage\n\"\"\"=\n[]\n=dword:1\n\\\\\n\"x\"=hex(4):0" + QByteArray(2000, '\xfe');
         },
         kScreen, QString(start).replace("size=none", "size=full")},
    };
    for (const ReadCase& c : cases) {
        // The file of the case before must go, or the case without a file would read it.
        QFile::remove(SettingsFilePath());
        if (c.file)
            WriteFile(c.file());
        EXPECT_EQ(ReadInto(c.screen).toStdString(), c.expected.toStdString()) << c.what;
    }
}

// What a write leaves in the file, as text.
TEST_F(SettingsStoreTest, WritesTheValuesInTheirOrder)
{
    Controls controls(kScreen);
    WriteFile(kHeader + kFullValues);
    ReadSettings(controls.Get(), kScreen);
    // Removed so that the order in the new file is the writer's own and not that of lines already
    // there.
    QFile::remove(SettingsFilePath());
    WriteSettings(controls.Get());
    // The first values must come back byte for byte. After them stand the window options at their
    // defaults, among them a scale of 0x64, or 100, and a quality of 0x5a, or 90.
    EXPECT_EQ(ReadFile(), kHeader + kFullValues
                              + "\"EngineProxy\"=\"\"\n\"EngineUserAgent\"=\"\"\n\"EngineLanguages\"=\"\"\n"
                                "\"EngineJavaScript\"=dword:00000001\n\"EngineImages\"=dword:00000001\n"
                                "\"TrueColor\"=dword:00000000\n\"CaptureDelay\"=dword:00000000\n"
                                "\"CaptureWaitFor\"=\"\"\n\"CaptureHide\"=\"\"\n\"CaptureScale\"=dword:00000064\n"
                                "\"CaptureDark\"=dword:00000000\n\"CaptureDevice\"=\"\"\n"
                                "\"CaptureSettle\"=dword:00000000\n\"CaptureStill\"=dword:00000000\n"
                                "\"ImageQuality\"=dword:0000005a\n");
}

TEST_F(SettingsStoreTest, WritesTwentyOfTwentyFiveAddressesAndKeepsWhatItDoesNotWrite)
{
    // Lines that the writer does not own and has to leave alone, except for the last: it is
    // malformed, but its name is one that gets written.
    const QByteArray kept = "; a comment of the user\n"
                            "\"url21\"=\"http://older/\"\n"
                            "\"Unknown\"=hex(7):61,00,00,00,00,00\n"
                            "\"WindowTop\"=dword:zz\n";
    // A value of the same name under another key shows whether the writer stays within its own
    // section.
    const QByteArray otherKey = "\n[HKEY_CURRENT_USER\\Software\\Norvalen\\Other]\n\"WindowTop\"=dword:00000005\n";
    WriteFile(kHeader + kept + otherKey);
    Controls controls(kScreen);
    QComboBox* box = controls.Get().ComboBoxAddress;
    // Five more than are written: url1 to url20 come from the box, and entries 21 to 25 are left
    // out.
    for (int i = 1; i <= 25; ++i)
        box->addItem(QStringLiteral("http://site%1/").arg(i));
    controls.Get().RadioButtonFull->setChecked(true);
    WriteSettings(controls.Get());

    const QByteArray file = ReadFile();
    for (const QByteArray& line : (kept + otherKey).split('\n')) {
        // The malformed line is the one that must not survive; it is checked on its own below.
        if (!line.startsWith("\"WindowTop\"=dword:zz")) {
            EXPECT_TRUE(file.contains(line)) << line.toStdString();
        }
    }
    EXPECT_FALSE(file.contains("dword:zz")) << "the malformed value is replaced by the one written";
    EXPECT_TRUE(file.contains("\"url1\"=\"http://site1/\"\n"));
    EXPECT_TRUE(file.contains("\"url20\"=\"http://site20/\"\n"));
    EXPECT_FALSE(file.contains("site21"));
    // The old url21 stays, although the box holds a 21st address: numbers above 20 are neither
    // written nor cleared.
    EXPECT_TRUE(file.contains("\"url21\"=\"http://older/\""));
    EXPECT_FALSE(file.contains("ImageWidth")) << "written only with Custom";
    // The other key is still the last section, with its own WindowTop.
    EXPECT_TRUE(file.endsWith(otherKey)) << file.toStdString();
}

TEST_F(SettingsStoreTest, CustomSizeStaysInTheFileAfterAFullPageRunButIsNotReadBack)
{
    {
        Controls controls(kScreen);
        controls.Get().RadioButtonCustom->setChecked(true);
        controls.Get().UpDownWidth->setValue(800);
        controls.Get().UpDownHeight->setValue(600);
        WriteSettings(controls.Get());
    }
    {
        // A second run of the program: it reads Custom 800x600 back, and the user then switches to
        // Full Page before the settings are written.
        Controls controls(kScreen);
        ReadSettings(controls.Get(), kScreen);
        controls.Get().RadioButtonFull->setChecked(true);
        WriteSettings(controls.Get());
    }
    const QByteArray file = ReadFile();
    // The size is written with Custom alone, so the second write leaves the two lines of the first
    // one as they are: 0x320 is 800 and 0x258 is 600.
    EXPECT_TRUE(file.contains("\"ImageWidth\"=dword:00000320\n\"ImageHeight\"=dword:00000258\n"));
    EXPECT_TRUE(file.contains("\"ImageOption\"=dword:00000000\n"));
    // With ImageOption 0 the stored size is passed over, and the boxes keep the screen's size.
    EXPECT_TRUE(ReadInto().contains("size=full 1280x1024 "));
}

TEST_F(SettingsStoreTest, TextsAndOptionsSurviveTheRoundTrip)
{
    // Chosen for what the file format has to escape or encode: backslashes, quotes, letters
    // outside ASCII and a line break within a value.
    const QStringList addresses = {"C:\\pages\\\"quoted\".html", "http://xn--bcher-kva.example/Bücher?a=1&b=\"2\"",
                                   "two\nlines"};
    Controls first(kScreen);
    for (const QString& address : addresses)
        first.Get().ComboBoxAddress->addItem(address);
    // The values go by position, so a field added or moved in TWindowOptions has to be followed
    // here.
    first.Options() = {{"socks5://127.0.0.1:1080", false},
                       "Pixelpress-Test/1.0",
                       "de-CH, en",
                       false,
                       true,
                       2500,
                       "#chart[data-ready=\"1\"]",
                       "#consent, .ad",
                       150,
                       true,
                       "Pixel 7",
                       true,
                       true,
                       35};
    WriteSettings(first.Get());
    // In the file each backslash is doubled and each quote gets a backslash before it, so the \"
    // in the address is stored as \\\".
    EXPECT_TRUE(ReadFile().contains("\"url1\"=\"C:\\\\pages\\\\\\\"quoted\\\".html\"\n")) << ReadFile().toStdString();

    Controls second(kScreen);
    ReadSettings(second.Get(), kScreen);
    QStringList read;
    for (int i = 0; i < second.Get().ComboBoxAddress->count(); ++i)
        read << second.Get().ComboBoxAddress->itemText(i);
    EXPECT_EQ(read, addresses);
    // Filling the list of an editable combo box can put its first entry into the edit field, which
    // would look like a typed address.
    EXPECT_EQ(second.Get().ComboBoxAddress->currentText(), QString()) << "the typed address stays empty";
    EXPECT_EQ(second.Options(), first.Options());
}

TEST_F(SettingsStoreTest, OptionsThatFailTheirChecksAreNotTaken)
{
    // Each option here fails for a reason of its own, such as a text where a number belongs, a
    // number where a text belongs, or a number out of range: ffffffff is -1, 0x1f4 is a scale of
    // 500 and 0x65 is a quality of 101. EngineImages is the one good value among them.
    WriteFile(kHeader + kFullValues
              + "\"EngineProxy\"=\"http://h:1 --disable-web-security\"\n\"EngineLanguages\"=\"en;rm -rf\"\n"
                "\"EngineUserAgent\"=hex(1):41,00,0a,00,42,00,00,00\n\"TrueColor\"=\"yes\"\n"
                "\"EngineImages\"=dword:00000000\n"
                "\"CaptureDelay\"=dword:ffffffff\n\"CaptureWaitFor\"=hex(1):23,00,61,00,0a,00,23,00,62,00,00,"
                "00\n\"CaptureHide\"=dword:00000001\n"
                "\"CaptureScale\"=dword:000001f4\n\"CaptureDark\"=\"yes\"\n"
                "\"CaptureDevice\"=\"Nokia 3310\"\n\"CaptureSettle\"=\"yes\"\n\"CaptureStill\"=hex(1):31,00,00,00\n"
                "\"ImageQuality\"=dword:00000065\n");
    Controls controls(kScreen);
    ReadSettings(controls.Get(), kScreen);
    // A refused option does not disturb the settings that were read before it.
    EXPECT_EQ(controls.Describe().toStdString(), kFullState.toStdString());
    // Each falls back to its default on its own.
    TWindowOptions expected;
    // Its stored 0 is taken although the options around it were refused, which shows that a
    // refusal does not end the reading.
    expected.Engine.Images = false;
    EXPECT_EQ(controls.Options(), expected);
}

// A device is kept by its name in any letter case and comes back as the
// device table spells it; the quality's bounds are taken.
TEST_F(SettingsStoreTest, DeviceInAnyLetterCaseAndQualityAtItsBoundsAreTaken)
{
    struct Case {
        const char* values;
        const char* device;
        int quality;
    };
    // The last case fails on both values: the blank before the name matches no device, so none is
    // set, and quality 0 lies below the lowest allowed, 1, so it becomes the default 90. The
    // stored 0x64 in the second case is 100, the upper bound.
    const Case cases[] = {
        {"\"CaptureDevice\"=\"ipad MINI\"\n\"ImageQuality\"=dword:00000001\n", "iPad Mini", 1},
        {"\"CaptureDevice\"=\"iPhone 15 Pro Max\"\n\"ImageQuality\"=dword:00000064\n", "iPhone 15 Pro Max", 100},
        {"\"CaptureDevice\"=\" iPhone 15\"\n\"ImageQuality\"=dword:00000000\n", "", 90},
    };
    for (const Case& c : cases) {
        // The lines are added to the end of the full values, which keeps them in the same key.
        WriteFile(kHeader + kFullValues + c.values);
        Controls controls(kScreen);
        ReadSettings(controls.Get(), kScreen);
        EXPECT_EQ(controls.Options().Device.toStdString(), c.device) << c.values;
        EXPECT_EQ(controls.Options().ImageQuality, c.quality) << c.values;
    }
}

TEST_F(SettingsStoreTest, RegistryReadsTellMissingFromWrongType)
{
    // Expand is text of another stored type, Short is a number with two bytes instead of four, and
    // Bad has nine digits where a dword has eight at most.
    WriteFile(kHeader
              + "\"Number\"=dword:7fffffff\n\"Text\"=\"t\"\n\"Expand\"=hex(2):25,00,00,00\n"
                "\"Short\"=hex(4):01,02\n\"Bad\"=dword:123456789\n");
    TRegistry registry(SettingsFilePath(), QStringLiteral("HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress"));
    ASSERT_TRUE(registry.OpenKey(false));
    // Gives the error's text, or a fixed text when the read succeeds, so that a missing error
    // shows up as a plain mismatch.
    const auto failure = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const CaptureError& error) {
            return error.text();
        }
        return QStringLiteral("(no error)");
    };
    // The name is found in another letter case, and the value is the largest a signed 32-bit
    // number can hold.
    EXPECT_EQ(registry.ReadInteger("number"), 0x7fffffff);
    EXPECT_EQ(registry.ReadString("Expand"), QStringLiteral("%"));
    // A missing text reads as empty, while a missing number throws, as the next line shows.
    EXPECT_EQ(registry.ReadString("Missing"), QString());
    EXPECT_EQ(failure([&] { registry.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
    // A value that cannot be parsed is reported like a missing one. "Invalid data type" is kept
    // for a well-formed value of the other kind, as with Text and Number below.
    EXPECT_EQ(failure([&] { registry.ReadInteger("Bad"); }), "Failed to get data for 'Bad'");
    EXPECT_EQ(failure([&] { registry.ReadInteger("Short"); }), "Failed to get data for 'Short'");
    EXPECT_EQ(failure([&] { registry.ReadInteger("Text"); }), "Invalid data type for 'Text'");
    EXPECT_EQ(failure([&] { registry.ReadString("Number"); }), "Invalid data type for 'Number'");
}

}  // namespace
