/*
 * Turns the state of the settings controls into one line of text for comparing in tests.
 * DescribeSettings reads the live controls, with Choice naming the checked button of a group of
 * three and On turning a check box into 1 or 0. It changes nothing.
 */
#include "desktop/settings_description.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>

namespace {

QString Choice(const QRadioButton* a, const QRadioButton* b, const QRadioButton* c, const char* const names[3])
{
    // "none" is a real result: a stored number outside the known choices leaves all three buttons
    // unchecked.
    return QString::fromLatin1(a->isChecked()   ? names[0]
                               : b->isChecked() ? names[1]
                               : c->isChecked() ? names[2]
                                                : "none");
}

int On(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

}  // namespace

QString DescribeSettings(const TSettingsControls& c)
{
    static const char* const kSizes[3] = {"full", "screen", "custom"};
    static const char* const kRules[3] = {"width", "height", "percent"};
    QStringList urls;
    // Takes the list entries alone; a text typed into the box but not in its list does not show.
    for (int i = 0; i < c.ComboBoxAddress->count(); ++i)
        urls << c.ComboBoxAddress->itemText(i);
    // Each arg() fills the lowest marker still left, so the calls below must stand in the order of
    // the numbers. A new field needs its marker and its call at the same place.
    return QStringLiteral("pos=%1,%2 open=%3 size=%4 %5x%6 crop=%7/%8 thumb=%9 rule=%10 tw=%11 th=%12 urls=%13 "
                          "save=%14 print=%15 clip=%16 cropthumb=%17/%18")
        .arg(c.Window->pos().x())
        .arg(c.Window->pos().y())
        .arg(On(c.CheckBoxOpen))
        .arg(Choice(c.RadioButtonFull, c.RadioButtonScreen, c.RadioButtonCustom, kSizes))
        .arg(c.UpDownWidth->value())
        .arg(c.UpDownHeight->value())
        .arg(On(c.CheckBoxCrop))
        .arg(c.UpDownCrop->value())
        .arg(On(c.CheckBoxThumb))
        .arg(Choice(c.RadioButtonThumbWidth, c.RadioButtonThumbHeight, c.RadioButtonThumbPer, kRules))
        .arg(c.UpDownThumbWidth->value())
        .arg(c.UpDownThumbHeight->value())
        .arg(urls.join('|'))
        .arg(On(c.CheckBoxSave))
        .arg(On(c.CheckBoxPrint))
        .arg(On(c.CheckBoxClipboard))
        .arg(On(c.CheckBoxCropThumb))
        .arg(c.UpDownCropThumb->value());
}
