/*
 * Loads and saves a window's settings through one registry key, driven in both directions by two
 * tables. ReadSettings walks kRows in steps: Reader puts the stored values into the controls, and
 * a failed read raises CaptureError, which makes the step take its fallbacks or ends the walk.
 * WriteSettings sends the same rows through WriteRow in an order of their own. The rows of
 * kOptionRows follow in either direction, copied to or from TWindowOptions instead of controls.
 * Written values stay in TRegistry's memory until CloseKey commits them.
 */
#include "settings/settings_store.h"

#include "browser/prepare/device_table.h"
#include "browser/prepare/page_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <vector>

#include "base/capture_error.h"
#include "settings/registry.h"

namespace {

// Reading and writing share this path; after a change here, values stored under the old key are no
// longer found.
const QString kKeyPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress");
// Limits the write alone: ReadHistory goes on until it meets a missing or empty value.
constexpr int kMaxHistory = 20;
// The history's names: url1 for the top entry, url2 below it, and so on.
constexpr char kHistoryName[] = "url%1";

enum class Type { Number, Boolean, Strings };

// What a value is read into and written from: a check box, an up-down, or
// one of the values with a rule of their own.
enum class Special { None, WindowTop, WindowLeft, SizeOption, ThumbRule, History };

// What a step of the read applies when one of its reads fails; a step whose
// rows have none ends the whole read (the outer fallback).
enum class Fallback { None, Unchecked, ScreenHeight, ScreenHeightTenth, Fixed200, WidthRule };

// With Special::None a row must set checkBox or upDown, since the code takes upDown whenever
// checkBox is null. Unchecked needs checkBox; the three fallbacks that set a number need upDown.
// Rows of one readStep must stand next to each other, because ReadSettings finds a step as a run
// of equal numbers.
struct Row {
    const char* name;
    Type type;
    QCheckBox* TSettingsControls::*checkBox;
    QSpinBox* TSettingsControls::*upDown;
    Special special;
    int readStep;  // rows of one step are read together, in table order
    int writeOrder;  // the order of the write
    Fallback fallback;
    bool customOnly;  // read and written only with the Custom capture size
};

using C = TSettingsControls;

// Every stored value of the window, in the order of the read.
const Row kRows[] = {
    {"WindowTop", Type::Number, nullptr, nullptr, Special::WindowTop, 1, 1, Fallback::None, false},
    {"WindowLeft", Type::Number, nullptr, nullptr, Special::WindowLeft, 1, 2, Fallback::None, false},
    {"OpenImage", Type::Boolean, &C::CheckBoxOpen, nullptr, Special::None, 2, 3, Fallback::None, false},
    {"ImageOption", Type::Number, nullptr, nullptr, Special::SizeOption, 3, 4, Fallback::None, false},
    {"ImageWidth", Type::Number, nullptr, &C::UpDownWidth, Special::None, 3, 5, Fallback::None, true},
    {"ImageHeight", Type::Number, nullptr, &C::UpDownHeight, Special::None, 3, 6, Fallback::None, true},
    {"DoCropFull", Type::Boolean, &C::CheckBoxCrop, nullptr, Special::None, 4, 9, Fallback::Unchecked, false},
    {"CropFull", Type::Number, nullptr, &C::UpDownCrop, Special::None, 4, 8, Fallback::ScreenHeight, false},
    {"CreateThumb", Type::Boolean, &C::CheckBoxThumb, nullptr, Special::None, 5, 10, Fallback::Unchecked, false},
    {"FillWidth", Type::Number, nullptr, nullptr, Special::ThumbRule, 6, 11, Fallback::WidthRule, false},
    {"ThumbWidth", Type::Number, nullptr, &C::UpDownThumbWidth, Special::None, 7, 12, Fallback::Fixed200, false},
    {"ThumbHeight", Type::Number, nullptr, &C::UpDownThumbHeight, Special::None, 8, 13, Fallback::ScreenHeight, false},
    {kHistoryName, Type::Strings, nullptr, nullptr, Special::History, 9, 7, Fallback::None, false},
    {"SaveAsImage", Type::Boolean, &C::CheckBoxSave, nullptr, Special::None, 10, 14, Fallback::None, false},
    {"PrintImage", Type::Boolean, &C::CheckBoxPrint, nullptr, Special::None, 10, 15, Fallback::None, false},
    {"CopyClipboard", Type::Boolean, &C::CheckBoxClipboard, nullptr, Special::None, 10, 16, Fallback::None, false},
    {"DoCropThumb", Type::Boolean, &C::CheckBoxCropThumb, nullptr, Special::None, 11, 18, Fallback::Unchecked, false},
    {"CropThumb", Type::Number, nullptr, &C::UpDownCropThumb, Special::None, 11, 17, Fallback::ScreenHeightTenth,
     false},
};

// The window's own additions, kept in the same key after the values above.
// Each falls back to its default alone; none changes how the values above
// are read or written.
// Each row names one text or one flag, of the engine's launch settings or of
// the window's own options.
struct OptionRow {
    const char* name;
    QString TEngineSettings::*engineText;
    bool TEngineSettings::*engineFlag;
    QString TWindowOptions::*text;
    bool TWindowOptions::*flag;
    // Has a default so that rows of the other kinds can leave it out. A row that sets it has a
    // null flag, so number must be tested before the final branch that uses flag.
    int TWindowOptions::*number = nullptr;
};

const OptionRow kOptionRows[] = {
    {"EngineProxy", &TEngineSettings::Proxy, nullptr, nullptr, nullptr},
    {"EngineUserAgent", nullptr, nullptr, &TWindowOptions::UserAgent, nullptr},
    {"EngineLanguages", nullptr, nullptr, &TWindowOptions::Languages, nullptr},
    {"EngineJavaScript", nullptr, nullptr, nullptr, &TWindowOptions::JavaScript},
    {"EngineImages", nullptr, &TEngineSettings::Images, nullptr, nullptr},
    {"TrueColor", nullptr, nullptr, nullptr, &TWindowOptions::TrueColor},
    {"CaptureDelay", nullptr, nullptr, nullptr, nullptr, &TWindowOptions::DelayMs},
    {"CaptureWaitFor", nullptr, nullptr, &TWindowOptions::WaitFor, nullptr},
    {"CaptureHide", nullptr, nullptr, &TWindowOptions::Hide, nullptr},
    {"CaptureScale", nullptr, nullptr, nullptr, nullptr, &TWindowOptions::ScalePercent},
    {"CaptureDark", nullptr, nullptr, nullptr, &TWindowOptions::DarkColorScheme},
    {"CaptureDevice", nullptr, nullptr, &TWindowOptions::Device, nullptr},
    {"CaptureSettle", nullptr, nullptr, nullptr, &TWindowOptions::Settle},
    {"CaptureStill", nullptr, nullptr, nullptr, &TWindowOptions::Still},
    {"ImageQuality", nullptr, nullptr, nullptr, nullptr, &TWindowOptions::ImageQuality},
};

// A selector list as the window keeps it: one line of printable text, or
// none.
QString UsableSelectors(const QString& selectors)
{
    constexpr int kLongest = 2000;
    // Measured before trimming: 1990 characters with 20 spaces around them count as 2010 and give
    // an empty list.
    if (selectors.size() > kLongest)
        return {};
    // Tabs and line breaks lie below 0x20 and reject the whole text, even at its ends, because
    // trimming comes last.
    for (const QChar c : selectors)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return selectors.trimmed();
}

// Turns a stored 0, 1 or 2 into its button. Another number gives null, and the callers then leave
// the buttons as they are.
QRadioButton* OneOf(QRadioButton* first, QRadioButton* second, QRadioButton* third, qint32 number)
{
    return number == 0 ? first : number == 1 ? second : number == 2 ? third : nullptr;
}

// The reverse of OneOf. The third button needs no test: when neither of the first two is checked,
// the choice is 2.
qint32 ChoiceOf(const QRadioButton* first, const QRadioButton* second)
{
    return first->isChecked() ? 0 : second->isChecked() ? 1 : 2;
}

QString HistoryName(int position)
{
    return QString::fromLatin1(kHistoryName).arg(position);
}

// Applies rows to the controls and remembers the size option between them, so one Reader must
// serve the whole walk. It keeps references to the controls and the registry, which must outlive
// it.
class Reader {
public:
    Reader(const TSettingsControls& controls, const TRegistry& registry, QSize screen)
        : c_(controls),
          registry_(registry),
          screen_(screen)
    {
    }

    void Read(const Row& row)
    {
        const QString name = QString::fromLatin1(row.name);
        // ImageOption stands before the customOnly rows and has set imageOption_ by now. With a
        // stored 0 the width and height are skipped, so their absence cannot raise.
        if (row.customOnly && imageOption_ != 2)
            return;
        switch (row.special) {
        case Special::WindowTop:
            // Changes y and keeps x; the WindowLeft row then keeps the y set here. If WindowLeft
            // cannot be read, the new top stays.
            c_.Window->move(c_.Window->x(), registry_.ReadInteger(name));
            return;
        case Special::WindowLeft:
            c_.Window->move(registry_.ReadInteger(name), c_.Window->y());
            return;
        case Special::SizeOption:
            // Kept even when no button matches: a stored 5 checks nothing and also skips
            // ImageWidth and ImageHeight.
            imageOption_ = registry_.ReadInteger(name);
            if (auto* button = OneOf(c_.RadioButtonFull, c_.RadioButtonScreen, c_.RadioButtonCustom, imageOption_))
                button->setChecked(true);
            return;
        case Special::ThumbRule:
            if (auto* button = OneOf(c_.RadioButtonThumbWidth, c_.RadioButtonThumbHeight, c_.RadioButtonThumbPer,
                                     registry_.ReadInteger(name)))
                button->setChecked(true);
            return;
        case Special::History:
            ReadHistory();
            return;
        case Special::None:
            break;
        }
        // Any number but 0 checks the box. QSpinBox::setValue below clamps a stored number to the
        // box's own range.
        if (row.checkBox)
            (c_.*row.checkBox)->setChecked(registry_.ReadInteger(name) != 0);
        else
            (c_.*row.upDown)->setValue(registry_.ReadInteger(name));
    }

    // Called for the rows of a failed step, including those already read. If DoCropFull reads as 1
    // but CropFull is missing, the box is unchecked again and the number becomes the screen
    // height.
    void Fall(const Row& row) const
    {
        switch (row.fallback) {
        case Fallback::None:
            return;
        case Fallback::Unchecked:
            (c_.*row.checkBox)->setChecked(false);
            return;
        case Fallback::ScreenHeight:
            (c_.*row.upDown)->setValue(screen_.height());
            return;
        // Integer division: a screen 1080 high gives 108, one 1079 high gives 107.
        case Fallback::ScreenHeightTenth:
            (c_.*row.upDown)->setValue(screen_.height() / 10);
            return;
        case Fallback::Fixed200:
            (c_.*row.upDown)->setValue(200);
            return;
        case Fallback::WidthRule:
            c_.RadioButtonThumbWidth->setChecked(true);
            return;
        }
    }

private:
    // Appended to the list up to the first value that is missing or empty;
    // the text being typed stays as it was.
    void ReadHistory()
    {
        QComboBox* box = c_.ComboBoxAddress;
        // Saved first because adding to an empty combo box selects the new item and can replace
        // the edit text.
        const QString typed = box->currentText();
        for (int position = 1;; ++position) {
            // A gap ends the list: with url1, url2 and url4 stored, two addresses are added. A
            // value of another type raises instead, and this step has no fallback.
            const QString address = registry_.ReadString(HistoryName(position));
            if (address.isEmpty())
                break;
            box->addItem(address);
        }
        // Clearing the selection also clears the edit text, so the typed text must be put back
        // after this and not before.
        box->setCurrentIndex(-1);
        box->setEditText(typed);
    }

    const TSettingsControls& c_;
    const TRegistry& registry_;
    QSize screen_;
    qint32 imageOption_ = -1;
};

// Fills options from the registry, then checks the values that have rules. The checks run after
// the loop because a value of the right type can still be out of range.
void ReadOptions(const TRegistry& registry, TWindowOptions& options)
{
    for (const OptionRow& row : kOptionRows) {
        const QString name = QString::fromLatin1(row.name);
        // Inside the loop, so that a failure costs one option and the next row is still read. A
        // missing text does not raise: ReadString returns it as empty.
        try {
            if (row.engineText)
                options.Engine.*row.engineText = registry.ReadString(name);
            else if (row.engineFlag)
                options.Engine.*row.engineFlag = registry.ReadInteger(name) != 0;
            else if (row.text)
                options.*row.text = registry.ReadString(name);
            else if (row.number)
                options.*row.number = registry.ReadInteger(name);
            else
                options.*row.flag = registry.ReadInteger(name) != 0;
        } catch (const CaptureError&) {
            // Missing or of another type: the default stays.
        }
    }
    options.Engine = Checked(options.Engine);
    options.UserAgent = UsableUserAgent(options.UserAgent);
    options.Languages = UsableLanguages(options.Languages);
    const TWindowOptions defaults;
    // Out of range means the default, not the nearest limit: 700000 becomes 0, not 600000.
    if (options.DelayMs < 0 || options.DelayMs > kLongestDelayMs)
        options.DelayMs = defaults.DelayMs;
    // Likewise 500 percent becomes 100, not 400.
    if (options.ScalePercent < kLeastScalePercent || options.ScalePercent > kGreatestScalePercent)
        options.ScalePercent = defaults.ScalePercent;
    options.WaitFor = UsableSelectors(options.WaitFor);
    options.Hide = UsableSelectors(options.Hide);
    // A device by its name in the table, as Pixcli spells it.
    const DeviceProfile* device = FindDevice(options.Device);
    // Takes the table's spelling of the name; a name the table does not have becomes empty, which
    // means no device.
    options.Device = device ? QLatin1String(device->name) : QString();
    if (options.ImageQuality < 1 || options.ImageQuality > 100)
        options.ImageQuality = defaults.ImageQuality;
}

void WriteRow(const Row& row, const TSettingsControls& c, TRegistry& registry)
{
    const QString name = QString::fromLatin1(row.name);
    switch (row.special) {
    case Special::WindowTop:
        // pos() and move() both count the window frame, so a restored window does not drift by the
        // height of its title bar.
        registry.WriteInteger(name, c.Window->pos().y());
        return;
    case Special::WindowLeft:
        registry.WriteInteger(name, c.Window->pos().x());
        return;
    case Special::SizeOption:
        registry.WriteInteger(name, ChoiceOf(c.RadioButtonFull, c.RadioButtonScreen));
        return;
    case Special::ThumbRule:
        registry.WriteInteger(name, ChoiceOf(c.RadioButtonThumbWidth, c.RadioButtonThumbHeight));
        return;
    case Special::History:
        // Goes from the top, so with 25 entries url1 to url20 are written and the last five are
        // not.
        for (int i = 0; i < std::min(c.ComboBoxAddress->count(), kMaxHistory); ++i)
            registry.WriteString(HistoryName(i + 1), c.ComboBoxAddress->itemText(i));
        return;
    case Special::None:
        break;
    }
    // Goes by the buttons as they are now. With another size chosen, a width and height stored
    // earlier stay in the file, since TRegistry keeps values that are not written.
    if (row.customOnly && ChoiceOf(c.RadioButtonFull, c.RadioButtonScreen) != 2)
        return;
    if (row.checkBox)
        registry.WriteInteger(name, (c.*row.checkBox)->isChecked() ? 1 : 0);
    else
        registry.WriteInteger(name, (c.*row.upDown)->value());
}

// Tests the members in the same order as ReadOptions, so that a value is stored with the type it
// will be read as. Ranges are not checked here but on the next read.
void WriteOptions(const TWindowOptions& options, TRegistry& registry)
{
    for (const OptionRow& row : kOptionRows) {
        const QString name = QString::fromLatin1(row.name);
        if (row.engineText)
            registry.WriteString(name, options.Engine.*row.engineText);
        else if (row.engineFlag)
            registry.WriteInteger(name, options.Engine.*row.engineFlag ? 1 : 0);
        else if (row.text)
            registry.WriteString(name, options.*row.text);
        else if (row.number)
            registry.WriteInteger(name, options.*row.number);
        else
            registry.WriteInteger(name, options.*row.flag ? 1 : 0);
    }
}

}  // namespace

// Keeps the options pointer without copying what it points to, so the options must outlive the
// result. With null, ReadSettings and WriteSettings leave the options out.
TSettingsControls TSettingsControls::Find(QWidget* window, TWindowOptions* options)
{
    TSettingsControls c;
    c.Window = window;
    // Takes the class to search for from the field's type: for CheckBoxOpen it looks for a
    // QCheckBox. A child with the right name but another class is not found.
    const auto find = [window](auto*& control, const char* name) {
        control = window->findChild<std::remove_reference_t<decltype(*control)>*>(QString::fromLatin1(name));
        Q_ASSERT(control);
    };
    find(c.CheckBoxOpen, "CheckBoxOpen");
    find(c.RadioButtonFull, "RadioButtonFull");
    find(c.RadioButtonScreen, "RadioButtonScreen");
    find(c.RadioButtonCustom, "RadioButtonCustom");
    // The spin boxes carry the edit box's object name, so the UpDown fields are looked up as
    // "Edit...".
    find(c.UpDownWidth, "EditWidth");
    find(c.UpDownHeight, "EditHeight");
    find(c.CheckBoxCrop, "CheckBoxCrop");
    find(c.UpDownCrop, "EditCrop");
    find(c.CheckBoxThumb, "CheckBoxThumb");
    find(c.RadioButtonThumbWidth, "RadioButtonThumbWidth");
    find(c.RadioButtonThumbHeight, "RadioButtonThumbHeight");
    find(c.RadioButtonThumbPer, "RadioButtonThumbPer");
    find(c.UpDownThumbWidth, "EditThumbWidth");
    find(c.UpDownThumbHeight, "EditThumbHeight");
    find(c.ComboBoxAddress, "ComboBoxAddress");
    find(c.CheckBoxSave, "CheckBoxSave");
    find(c.CheckBoxPrint, "CheckBoxPrint");
    find(c.CheckBoxClipboard, "CheckBoxClipboard");
    find(c.CheckBoxCropThumb, "CheckBoxCropThumb");
    find(c.UpDownCropThumb, "EditCropThumb");
    c.Options = options;
    return c;
}

// Empty when the platform has no configuration folder; both callers test for that before they open
// the key.
QString SettingsFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : QDir(config).filePath(QStringLiteral("Norvalen/Pixelpress.reg"));
}

void ReadSettings(const TSettingsControls& controls, QSize screen)
{
    TRegistry registry(SettingsFilePath(), kKeyPath);
    // Nothing stored yet: the full size is chosen and the other controls and the options keep
    // their starting state.
    if (SettingsFilePath().isEmpty() || !registry.OpenKey(false)) {
        controls.RadioButtonFull->setChecked(true);
        return;
    }
    Reader reader(controls, registry, screen);
    try {
        for (const Row* step = std::begin(kRows); step != std::end(kRows);) {
            // Finds the end of the step: from DoCropFull, in step 4, it stops at CreateThumb, the
            // first row of step 5.
            const Row* const stepEnd = std::find_if(step, std::end(kRows),
                                                    [step](const Row& row) { return row.readStep != step->readStep; });
            try {
                for (const Row* row = step; row != stepEnd; ++row)
                    reader.Read(*row);
            } catch (const CaptureError&) {
                // One row with a fallback is enough to keep the walk going. If none has one, the
                // failure goes to the outer handler and later steps are not read.
                if (std::all_of(step, stepEnd, [](const Row& row) { return row.fallback == Fallback::None; }))
                    throw;
                for (const Row* row = step; row != stepEnd; ++row)
                    reader.Fall(*row);
            }
            step = stepEnd;
        }
    } catch (const std::exception&) {
        // Values applied before the failure stay. These two boxes are set outright, as step 10 may
        // have failed halfway through them.
        controls.CheckBoxSave->setChecked(true);
        controls.CheckBoxPrint->setChecked(false);
    }
    // Outside the try block, so the options are read even when the walk above ended early.
    if (controls.Options)
        ReadOptions(registry, *controls.Options);
}

void WriteSettings(const TSettingsControls& controls)
{
    TRegistry registry(SettingsFilePath(), kKeyPath);
    if (SettingsFilePath().isEmpty() || !registry.OpenKey(true))
        return;
    std::vector<const Row*> order;
    for (const Row& row : kRows)
        order.push_back(&row);
    // The stored order differs from the table's: the history (7) goes before CropFull (8), and
    // CropFull before DoCropFull (9).
    std::stable_sort(order.begin(), order.end(),
                     [](const Row* a, const Row* b) { return a->writeOrder < b->writeOrder; });
    for (const Row* row : order)
        WriteRow(*row, controls, registry);
    if (controls.Options)
        WriteOptions(*controls.Options, registry);
    // Nothing reaches the file before this call; if a write above raises, the registry's
    // destructor drops the values and the old file stays.
    registry.CloseKey();
}
