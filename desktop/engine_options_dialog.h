#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <vector>

#include "settings/settings_store.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QLineEdit;
class TWebBrowserActiveX;

// The browser's options ("Options..." of the window menu): the engine in
// use and its version, the engine's settings for the page loads that follow
// (proxy, user agent, languages, JavaScript, images), what is done before
// the picture is taken (a delay, an element to wait for, elements to hide,
// the scale, the dark colour scheme, a device as the page sees it, waiting
// until the page has settled, stopping its motion), whether pictures are
// taken in true colour and the quality of JPEG and WebP files. OK checks
// every text and keeps the dialog open, with an error message, while one is
// unusable; the selectors are read by the running engine, as a capture reads
// them, before the dialog closes.
class TEngineOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    TEngineOptionsDialog(TWebBrowserActiveX& browser, const TWindowOptions& options, QWidget* parent);

    // The choices as the dialog shows them.
    TWindowOptions Options() const;

    void accept() override;
    void done(int result) override;

private:
    void ShowEngine(const TWebBrowserActiveX& browser);
    // Asks the engine about the next box of selectorBoxes_; the dialog is
    // accepted once none is left.
    void CheckNextSelectors();
    void SelectorsChecked(int round, bool refused);
    void StopChecking();

    QPointer<TWebBrowserActiveX> browser_;
    // The selector boxes still to be read by the engine, while OK waits.
    std::vector<QLineEdit*> selectorBoxes_;
    int round_ = 0;
    QTimer selectorDeadline_;
    QPushButton* ok_ = nullptr;

    QLabel* engine_;
    QLabel* version_;
    QLineEdit* proxy_;
    QLineEdit* userAgent_;
    QLineEdit* languages_;
    QCheckBox* javaScript_;
    QCheckBox* images_;
    QSpinBox* delay_;
    QLineEdit* waitFor_;
    QLineEdit* hide_;
    QDoubleSpinBox* scale_;
    QCheckBox* dark_;
    QComboBox* device_;
    QCheckBox* settle_;
    QCheckBox* still_;
    QCheckBox* trueColor_;
    QSpinBox* quality_;
};
