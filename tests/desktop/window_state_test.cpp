/*
 * Opens the real window and checks what its controls show and allow while no capture runs: the
 * state of a first run, which options enable which controls, the hints, the access keys and the
 * tab order. Controls are found by object name, and most tests walk a table of names and expected
 * values. Options are set by clicks through the fixture, so the window's own handlers decide what
 * gets enabled. Settings outlive a closed window, so the test that opens several in a row forgets
 * them before each one.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <utility>
#include <vector>

#include "desktop/window_fixture.h"
#include "output/printing.h"
#include "support/wait_until.h"

namespace {

using Expected = std::vector<std::pair<const char*, bool>>;

class WindowStateTest : public WindowTest {};

// Relies on the fixture's empty configuration folder: the values seen here are the window's
// defaults, not stored ones. The checks come before the clicks at the end, which change that
// state.
TEST_F(WindowStateTest, OpensAsOnAFirstRun)
{
    TPixelpressMainForm& form = OpenWindow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pixelpress"));
    EXPECT_EQ(form.size(), QSize(520, 528));
    // Equal limits mean the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(WindowState(), QStringLiteral("idle"));
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>("ComboBoxAddress"));

    EXPECT_TRUE(Control<QRadioButton>("RadioButtonFull")->isChecked());
    for (const char* name : {"CheckBoxSave", "CheckBoxThumb", "CheckBoxPrint", "CheckBoxCrop", "CheckBoxOpen",
                             "CheckBoxClipboard", "CheckBoxCropThumb"})
        EXPECT_FALSE(Control<QCheckBox>(name)->isChecked()) << name;
    // No thumbnail rule is chosen at first, so none of the three thumbnail radio buttons is
    // checked, while the page size has Full Page chosen.
    for (const char* name : {"RadioButtonScreen", "RadioButtonCustom", "RadioButtonThumbWidth",
                             "RadioButtonThumbHeight", "RadioButtonThumbPer"})
        EXPECT_FALSE(Control<QRadioButton>(name)->isChecked()) << name;
    // Disabling a group box disables the controls inside it too, so these three stand for all the
    // options in them.
    for (const char* name : {"GroupBoxSize", "GroupBoxTumb", "GroupBoxPrint"})
        EXPECT_FALSE(Control<QGroupBox>(name)->isEnabled()) << name;

    // The size boxes start at the screen's size, the crops at 200.
    EXPECT_EQ(Control<QSpinBox>("EditWidth")->value(), kTestScreenSize.width());
    EXPECT_EQ(Control<QSpinBox>("EditThumbWidth")->value(), kTestScreenSize.width());
    EXPECT_EQ(Control<QSpinBox>("EditHeight")->value(), kTestScreenSize.height());
    EXPECT_EQ(Control<QSpinBox>("EditThumbHeight")->value(), kTestScreenSize.height());
    EXPECT_EQ(Control<QSpinBox>("EditCrop")->value(), 200);
    EXPECT_EQ(Control<QSpinBox>("EditCropThumb")->value(), 200);
    // Compared as text, since this box is a line edit and not a spin box like the others.
    EXPECT_EQ(Control<QLineEdit>("EditPercent")->text(), QStringLiteral("100"));
    EXPECT_EQ(Control<QSpinBox>("EditWidth")->property("upDownName").toString(), QStringLiteral("UpDownWidth"));
    EXPECT_EQ(Control<QComboBox>("ComboBoxAddress")->count(), 0);
    EXPECT_TRUE(Control<QLineEdit>("EditFile")->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>("EditThumb")->text().isEmpty());

    // The system's printers in its order, the default one chosen.
    auto* printers = Control<QComboBox>("ComboBoxPrinters");
    // The count is asserted before the loop, which would otherwise index names past its end if the
    // box held more entries than the system has printers.
    const QStringList names = PrinterNames();
    ASSERT_EQ(printers->count(), names.size());
    for (int i = 0; i < printers->count(); ++i)
        EXPECT_EQ(printers->itemText(i), names[i]);
    // An empty combo box has the index -1, so a machine without printers passes as well.
    if (names.isEmpty())
        EXPECT_EQ(printers->currentIndex(), -1);
    else
        EXPECT_EQ(printers->currentText(), QPrinterInfo::defaultPrinterName());

    // A picture of the window for anyone to look at after the tests.
    Click("CheckBoxSave");
    // With both boxes checked the picture shows the size and thumbnail groups enabled.
    Click("CheckBoxThumb");
    // Saving a picture does not create its folder, so the folder is made first.
    QDir().mkpath(QStringLiteral(PIX_TEST_OUTPUT_DIR));
    EXPECT_TRUE(form.grab().save(QStringLiteral(PIX_TEST_OUTPUT_DIR "/pixelpress-window.png")));
}

// The clicks are made in order on a new window. The two lists name only the controls a row cares
// about; an empty list checks nothing.
struct RuleCase {
    const char* description;
    std::vector<const char*> clicks;
    Expected enabled;
    Expected checked;
};

// isEnabled is false also when a parent is disabled, so a control counts as enabled only if both
// its group and its own rule allow it. That is why rows about options inside a group first click
// the check box that opens the group.
TEST_F(WindowStateTest, ControlsFollowTheEnablingRules)
{
    // In the row "crop checked, then Custom" the first click enables the size group, the second
    // checks the crop under Full Page, and the third picks Custom, which disables the crop but
    // leaves its check mark. A rule that cleared the mark on disabling would fail there.
    const std::vector<RuleCase> cases = {
        {"as created",
         {},
         {{"GroupBoxSize", false},
          {"GroupBoxTumb", false},
          {"GroupBoxPrint", false},
          {"CheckBoxSave", true},
          {"CheckBoxThumb", true},
          {"CheckBoxPrint", true}},
         {{"RadioButtonFull", true}}},
        {"Save As Image checked, Full Page",
         {"CheckBoxSave"},
         {{"GroupBoxSize", true},
          {"EditFile", true},
          {"CheckBoxCrop", true},
          {"EditCrop", true},
          {"EditWidth", false},
          {"EditHeight", false},
          {"LabelCustomWidth", true},
          {"Label1", true},
          {"CheckBoxOpen", true},
          {"CheckBoxClipboard", true}},
         {}},
        {"Custom",
         {"CheckBoxSave", "RadioButtonCustom"},
         {{"EditWidth", true}, {"EditHeight", true}, {"CheckBoxCrop", false}, {"EditCrop", false}},
         {}},
        {"Current Screen Resolution",
         {"CheckBoxSave", "RadioButtonScreen"},
         {{"EditWidth", false}, {"EditHeight", false}, {"CheckBoxCrop", false}, {"EditCrop", false}},
         {}},
        {"Full Page again",
         {"CheckBoxSave", "RadioButtonCustom", "RadioButtonFull"},
         {{"EditWidth", false}, {"EditHeight", false}, {"CheckBoxCrop", true}, {"EditCrop", true}},
         {}},
        {"crop checked, then Custom: disabled, still checked",
         {"CheckBoxSave", "CheckBoxCrop", "RadioButtonCustom"},
         {{"CheckBoxCrop", false}, {"EditCrop", false}},
         {{"CheckBoxCrop", true}, {"RadioButtonCustom", true}, {"RadioButtonFull", false}}},
        {"Save As Image unchecked again",
         {"CheckBoxSave", "CheckBoxSave"},
         {{"GroupBoxSize", false}, {"CheckBoxSave", true}},
         {{"CheckBoxSave", false}}},
        {"thumbnail without a rule",
         {"CheckBoxThumb"},
         {{"GroupBoxTumb", true}, {"EditThumb", true}, {"SpeedButtonThumb", true}},
         {{"RadioButtonThumbWidth", false}, {"RadioButtonThumbHeight", false}, {"RadioButtonThumbPer", false}}},
        {"thumbnail by width",
         {"CheckBoxThumb", "RadioButtonThumbWidth"},
         {{"EditThumbWidth", true},
          {"LabelPixWith", true},
          {"CheckBoxCropThumb", true},
          {"EditCropThumb", true},
          {"EditThumbHeight", false},
          {"LabelPixHeight", false},
          {"EditPercent", false},
          {"LabelPer", false}},
         {}},
        {"thumbnail by height",
         {"CheckBoxThumb", "RadioButtonThumbHeight"},
         {{"EditThumbHeight", true},
          {"LabelPixHeight", true},
          {"EditThumbWidth", false},
          {"LabelPixWith", false},
          {"CheckBoxCropThumb", false},
          {"EditCropThumb", false},
          {"EditPercent", false}},
         {}},
        {"thumbnail by percent",
         {"CheckBoxThumb", "RadioButtonThumbPer"},
         {{"EditPercent", true},
          {"LabelPer", true},
          {"EditThumbWidth", false},
          {"EditThumbHeight", false},
          {"CheckBoxCropThumb", false},
          {"EditCropThumb", false}},
         {}},
        {"thumbnail crop checked, then percent: disabled, still checked",
         {"CheckBoxThumb", "RadioButtonThumbWidth", "CheckBoxCropThumb", "RadioButtonThumbPer"},
         {{"CheckBoxCropThumb", false}, {"EditCropThumb", false}},
         {{"CheckBoxCropThumb", true}}},
        {"Print", {"CheckBoxPrint"}, {{"GroupBoxPrint", true}, {"ComboBoxPrinters", true}}, {{"CheckBoxPrint", true}}},
    };
    for (const RuleCase& rule : cases) {
        SCOPED_TRACE(rule.description);
        // The previous round's window saved its settings on closing. Without this a row would
        // start from the choices of the row before, and its clicks would uncheck boxes instead of
        // checking them.
        ForgetSettings();
        OpenWindow();
        for (const char* name : rule.clicks)
            Click(name);
        for (const auto& [name, enabled] : rule.enabled)
            EXPECT_EQ(Control<QWidget>(name)->isEnabled(), enabled) << name;
        for (const auto& [name, checked] : rule.checked)
            EXPECT_EQ(Control<QAbstractButton>(name)->isChecked(), checked) << name;
        // Choosing options must not start a capture.
        EXPECT_EQ(WindowState(), QStringLiteral("idle"));
        CloseWindow();
    }
}

TEST_F(WindowStateTest, HintsShowTheShortPartAsToolTipAndTheLongPartInTheStatusBar)
{
    OpenWindow();
    // Control name, tool tip, status bar text. The texts are compared letter by letter, so a
    // change of wording in the window needs the same change here.
    const std::vector<std::tuple<const char*, QString, QString>> hints = {
        {"ButtonLoad", "Start the process", "Click here to take the image"},
        {"ComboBoxAddress", "Site Address", "Enter WWW site address"},
        {"CheckBoxThumb", "Create thumbnail image", "Creatre reduced copy of taken image"},
        {"EditThumbWidth", "Thumb Width", "Width of Thumb image"},
    };
    // The thumbnail group is disabled at the start; it is opened before the pointer goes to a box
    // for the thumbnail's size.
    Click("CheckBoxThumb");
    auto* status = Control<QStatusBar>("StatusBar");
    for (const auto& [name, shortHint, longHint] : hints) {
        auto* control = Control<QWidget>(name);
        EXPECT_EQ(control->toolTip(), shortHint) << name;
        // The status bar follows once events are handled, hence the wait. The long hints all
        // differ, so the message left by the control before cannot pass for the new one.
        QTest::mouseMove(control, control->rect().center());
        EXPECT_TRUE(WaitUntil([&] { return status->currentMessage() == longHint; }, 10000))
            << name << ": " << status->currentMessage().toStdString();
    }
    // Help numbers are kept on the controls.
    EXPECT_EQ(Control<QWidget>("ComboBoxAddress")->property("helpContext").toInt(), 100);
    // A property that is not set reads as 0, so a lost help number fails the comparison.
    EXPECT_EQ(Control<QWidget>("EditCropThumb")->property("helpContext").toInt(), 196);
}

// From any control, Alt with the underlined letter reaches its control.
TEST_F(WindowStateTest, AccessKeysWorkFromEveryControl)
{
    OpenWindow();
    Click("CheckBoxSave");
    Click("CheckBoxThumb");
    Click("CheckBoxPrint");
    // Enables EditPercent, from which the first key is pressed.
    Click("RadioButtonThumbPer");
    // A row with toggles set must name a button in reaches, since its check state is read through
    // the button pointer. Without it only the focus has to move.
    struct Key {
        const char* from;
        Qt::Key key;
        const char* reaches;
        bool toggles;
    };
    // The order matters, as each key leaves its effect for the next row. Alt+U picks Custom, which
    // enables EditWidth, the next start; Alt+L from there picks Full Page, which enables EditCrop
    // for the row after. The keys that uncheck Print, Thumb and Save come last, because each
    // closes a group that earlier rows start from.
    const std::vector<Key> keys = {
        {"EditPercent", Qt::Key_A, "ComboBoxAddress", false},
        {"ComboBoxAddress", Qt::Key_F, "EditFile", false},
        {"ComboBoxPrinters", Qt::Key_U, "RadioButtonCustom", true},
        {"EditWidth", Qt::Key_L, "RadioButtonFull", true},
        {"EditCrop", Qt::Key_R, "RadioButtonScreen", true},
        {"EditThumb", Qt::Key_O, "CheckBoxOpen", true},
        {"EditFile", Qt::Key_C, "CheckBoxClipboard", true},
        {"ButtonLoad", Qt::Key_P, "CheckBoxPrint", true},
        {"CheckBoxClipboard", Qt::Key_T, "CheckBoxThumb", true},
        {"ComboBoxAddress", Qt::Key_I, "CheckBoxSave", true},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.from) + " -> " + key.reaches);
        // There is a focus widget only while a window of the application is active.
        Activate();
        auto* from = Control<QWidget>(key.from);
        // A disabled control cannot take the focus, so the key would be sent from somewhere else.
        ASSERT_TRUE(from->isEnabled());
        from->setFocus(Qt::TabFocusReason);
        auto* target = Control<QWidget>(key.reaches);
        auto* button = qobject_cast<QAbstractButton*>(target);
        // Read before the key is sent; stays false for targets that are not buttons.
        const bool before = button && button->isChecked();
        QTest::keyClick(QApplication::focusWidget(), key.key, Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == target; }, 5000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // A radio button ends up checked whatever it was before, while a check box flips.
        // CheckBoxPrint was checked by the clicks above, so Alt+P must uncheck it; CheckBoxOpen
        // starts unchecked, so Alt+O must check it.
        if (key.toggles && button->autoExclusive()) {
            EXPECT_TRUE(WaitUntil([&] { return button->isChecked(); }, 5000));
        } else if (key.toggles) {
            EXPECT_TRUE(WaitUntil([&] { return button->isChecked() != before; }, 5000));
        }
    }
}

// All three groups are opened first, so the walk passes through their controls too; a disabled
// control is left out of the tab order.
TEST_F(WindowStateTest, TabVisitsTheControlsInTheirOrder)
{
    OpenWindow();
    Click("CheckBoxSave");
    Click("CheckBoxThumb");
    Click("CheckBoxPrint");
    Click("RadioButtonCustom");
    Click("RadioButtonThumbWidth");
    // Cancel is disabled while idle, the crop under Custom, the thumbnail
    // height and percent boxes under the width rule. Of the radio buttons of
    // a group only the selected one is a stop, as in every window.
    const QStringList expected = {
        "ButtonLoad",        "ComboBoxAddress",   "CheckBoxSave", "CheckBoxThumb",         "CheckBoxPrint",
        "EditFile",          "RadioButtonCustom", "CheckBoxOpen", "CheckBoxClipboard",     "EditWidth",
        "EditHeight",        "ComboBoxPrinters",  "EditThumb",    "RadioButtonThumbWidth", "EditThumbWidth",
        "CheckBoxCropThumb", "EditCropThumb",     "ButtonLoad"};
    Activate();
    Control<QWidget>("ButtonLoad")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // Notes the focus before each Tab. The list has 18 entries and names ButtonLoad at both ends,
    // so the 17th Tab must lead back to the start: a control missing from the list, or a walk that
    // does not close, shows up.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Joined into one line each, so a failure prints both orders in full.
    EXPECT_EQ(visited.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

}  // namespace
