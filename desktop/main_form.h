#pragma once

#include <QWidget>

#include <memory>

#include "base/capture_failure.h"
#include "base/capture_job.h"
#include "base/page_bitmap.h"
#include "message_dialogs.h"
#include "settings/settings_store.h"

class PageRenderer;
class QAction;
class TAddressCompleter;
class QFileDialog;
class QMenu;
class THelpRouter;
class TWebBrowserActiveX;

namespace Ui {
class TPixelpressMainForm;
}

// Pixelpress's one window: the address, what to make of the page, and the
// "Save Image" button that captures it. The controls are placed by
// main_form.ui; the handlers below hold the behaviour and read the controls
// at the moment they run.
//
// The window owns a browser control that stays warm between captures: its
// engine is started once the window is shown and reused by every capture.
// It is a QObject child named "WebBrowser", never seen.
//
// Idle: the options panel, "Save Image" enabled; "Cancel" disabled; the
// progress bar hidden; the normal cursor. Busy, from "Save Image" until the
// capture ends: "Save Image" and the panel disabled, so every choice stays as
// it was when the capture started; "Cancel" enabled; the progress bar shown;
// the busy cursor.
class TPixelpressMainForm final : public QWidget {
    Q_OBJECT
public:
    // startedWithArguments: the program was given at least one command-line
    // argument; a navigation error then closes the window.
    explicit TPixelpressMainForm(bool startedWithArguments = false, QWidget* parent = nullptr);
    ~TPixelpressMainForm() override;

    // True while a capture runs ("Save Image" pressed, the window not yet idle).
    bool Busy() const { return busy_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class RendererSide;
    class OutputSide;

    void ConnectHandlers();
    void SetUpKeys();
    // Enter: the focused push button of the window, else "Save Image".
    void PressDefaultButton();
    // Runs a handler; an error that leaves it goes to the application error box.
    template <typename Handler>
    void RunHandler(Handler&& handler);

    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void ButtonLoadClick();
    void ButtonCancelClick();
    void CheckBoxSaveClick();
    void CheckBoxPrintClick();
    void CheckBoxThumbClick();
    void RadioButtonFullClick(QObject* sender);
    void RadioButtonThumbWidthClick();
    void EditThumbWidthExit(const QString& text);
    void EditThumbHeightExit(const QString& text);
    void EditPercentExit(const QString& text);
    void SpeedButtonSelectClick();
    void SpeedButtonFileClick(QObject* sender);
    void WebBrowserStatusTextChange(const QString& text);
    void WebBrowserProgressChange(int progress, int progressMax);
    void WebBrowserNewWindow2();
    void WebBrowserNavigateError(const QString& url);
    // A failure of the capture, shown as the window's table of failures says.
    void Fail(const TCaptureFailure& failure);

    void StartWarmBrowser();
    void PrepareNextPage();
    bool AddToAddressHistory(const QString& address);
    TCaptureJob JobFromControls() const;
    void EnterBusy();
    void SetBusyCursor();
    void SetDefaultCursor();
    // The end of an output stage: panel, progress bar, "Save Image", "Cancel".
    void LeaveOutputStage();
    // Back to idle from any state: status text, cursor, then as LeaveOutputStage.
    void ReturnToIdle();
    void ShowMessage(MessageKind kind, const QString& text);
    void ReleaseBrowser();

    // The settings kept between runs, and the engine's options dialog.
    TSettingsControls SettingsControls();
    void ReadStoredSettings();
    void WriteStoredSettings();
    void WebBrowserOptionsDialogRequested();

    // The window menu's commands, the help and the about box
    // (main_form_menu.cpp).
    void SetUpWindowMenu();
    void PopupOptionsClick();
    void PopupHelpClick();
    void PopupHomePageClick();
    void PopupAboutClick();
    void ExecDocumentCommand(bool useBrowserGroup, qint32 command, qint32 option);
    // The entries the window menu shows below its own (TSystemPopup).
    QMenu* PopupMenuSystem = nullptr;
    QAction* PopupOptions = nullptr;
    QAction* PopupHelp = nullptr;
    QAction* PopupHomePage = nullptr;
    QAction* PopupAbout = nullptr;
    THelpRouter* HelpRouter = nullptr;
    bool documentLoaded_ = false;

    std::unique_ptr<Ui::TPixelpressMainForm> ui_;
    const bool startedWithArguments_;
    PageBitmap pageBitmap_;
    TWebBrowserActiveX* webBrowser_ = nullptr;  // a child of the window
    std::unique_ptr<RendererSide> rendererSide_;
    std::unique_ptr<OutputSide> outputSide_;
    // Declared after the browser and the bitmap: released before them.
    std::unique_ptr<PageRenderer> renderer_;
    TAddressCompleter* addressCompleter_ = nullptr;
    QFileDialog* SaveDialog = nullptr;
    QFileDialog* OpenDialog = nullptr;
    TWindowOptions options_;
    bool busy_ = false;
    bool busyCursor_ = false;
    bool warmStarted_ = false;
    bool closed_ = false;
    bool placedWithFrame_ = false;
};
