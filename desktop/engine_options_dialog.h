#pragma once

#include <QDialog>

#include "settings/settings_store.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TWebBrowserActiveX;

// The browser's options ("Options..." of the window menu): the engine in
// use and its version, the engine's settings for the page loads that follow
// (proxy, user agent, languages, JavaScript, images) and whether pictures
// are taken in true colour. OK checks every text and keeps the dialog open,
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
    QCheckBox* trueColor_;
};
