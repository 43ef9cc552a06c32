#pragma once

#include <QSize>
#include <QString>

#include "browser/engine/engine_settings.h"
#include "output/image_writer.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QWidget;

// Choices of the window kept beside its controls: the engine's options and
// whether pictures are taken in true colour. The engine's launch settings go
// to the browser control; what the page sees (user agent, languages,
// JavaScript) goes into each capture's PageRequest, as Pixcli's command line
// would set it.
// The ranges the window accepts for its capture's delay and scale.
inline constexpr int kLongestDelayMs = 600000;
inline constexpr int kLeastScalePercent = 100;
inline constexpr int kGreatestScalePercent = 400;

struct TWindowOptions {
    TEngineSettings Engine;
    QString UserAgent;
    QString Languages;
    bool JavaScript = true;
    bool TrueColor = false;
    // Before the picture: as Pixcli's /delay, /waitfor, /hide, /scale (in
    // percent) and /dark.
    int DelayMs = 0;
    QString WaitFor;
    QString Hide;
    int ScalePercent = 100;
    bool DarkColorScheme = false;
    // As Pixcli's /device (a name of the device table; empty: none),
    // /settle, /still and /q.
    QString Device;
    bool Settle = false;
    bool Still = false;
    int ImageQuality = kDefaultImageQuality;

    bool operator==(const TWindowOptions&) const = default;
};

// The window's controls that the store reads and writes, found by their
// object names below window.
struct TSettingsControls {
    static TSettingsControls Find(QWidget* window, TWindowOptions* options);

    QWidget* Window = nullptr;
    QCheckBox* CheckBoxOpen = nullptr;
    QRadioButton* RadioButtonFull = nullptr;
    QRadioButton* RadioButtonScreen = nullptr;
    QRadioButton* RadioButtonCustom = nullptr;
    QSpinBox* UpDownWidth = nullptr;
    QSpinBox* UpDownHeight = nullptr;
    QCheckBox* CheckBoxCrop = nullptr;
    QSpinBox* UpDownCrop = nullptr;
    QCheckBox* CheckBoxThumb = nullptr;
    QRadioButton* RadioButtonThumbWidth = nullptr;
    QRadioButton* RadioButtonThumbHeight = nullptr;
    QRadioButton* RadioButtonThumbPer = nullptr;
    QSpinBox* UpDownThumbWidth = nullptr;
    QSpinBox* UpDownThumbHeight = nullptr;
    QComboBox* ComboBoxAddress = nullptr;
    QCheckBox* CheckBoxSave = nullptr;
    QCheckBox* CheckBoxPrint = nullptr;
    QCheckBox* CheckBoxClipboard = nullptr;
    QCheckBox* CheckBoxCropThumb = nullptr;
    QSpinBox* UpDownCropThumb = nullptr;
    TWindowOptions* Options = nullptr;
};

// The file that holds the settings:
// <configuration folder>/Norvalen/Pixelpress.reg.
QString SettingsFilePath();

// Reads the stored settings into the controls, which are in their starting
// state; screen is the primary screen's size now. Reports nothing and
// raises nothing.
void ReadSettings(const TSettingsControls& controls, QSize screen);

// Writes the controls' settings. Raises "Failed to set data for '%s'" when
// they cannot be written; the file then stays as it was.
void WriteSettings(const TSettingsControls& controls);
