#pragma once

#include <QDialog>

#include "settings/settings_store.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QLineEdit;
class TWebBrowserActiveX;

// The browser's options ("Options..." of the window menu): the engine in
// use and its version, the engine's settings for the page loads that follow
// (proxy, user agent, languages, JavaScript, images), what is done before
// the picture is taken (a delay, an element to wait for, elements to hide,
// the scale, the dark colour scheme) and whether pictures are taken in true
// colour. OK checks every text and keeps the dialog open,
// with an error message, while one is unusable.
class TEngineOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    TEngineOptionsDialog(const TWebBrowserActiveX& browser, const TWindowOptions& options, QWidget* parent);

    // The choices as the dialog shows them.
    TWindowOptions Options() const;

    void accept() override;

private:
    void ShowEngine(const TWebBrowserActiveX& browser);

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
    QCheckBox* trueColor_;
};
