#include "main_form.h"

#include "ui_main_form.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPrinterInfo>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QTimer>

#include <iterator>

#include "address_completer.h"
#include "base/capture_error.h"
#include "base/screen_metrics.h"
#include "browser/prepare/device_table.h"
#include "browser/web_browser.h"
#include "file_dialogs.h"
#include "frontend/application.h"
#include "frontend/failure_texts.h"
#include "frontend/text_font.h"
#include "help/help_file.h"
#include "help/help_router.h"
#include "message_dialogs.h"
#include "number_checks.h"
#include "output/output_stage.h"
#include "output/picture_stream.h"
#include "output/printing.h"
#include "render/page_renderer.h"
#include "render/renderer_front_end.h"
#include "thumb_file_name.h"
#include "window_placement.h"
#include "engine_options_dialog.h"

namespace {

int TagOf(const QObject* control)
{
    return control->property("tag").toInt();
}

QString NavigateErrorText(const QString& url)
{
    return QStringLiteral("Address %1 was not find! Please check your Internet connection and try again.").arg(url);
}

const QString kNothingToDoText = QStringLiteral(
    "All options \"Save as Image\", \"Create Thumbnail\" and \"Print Image\" are unchecked! Please "
    "specify what do you want to do with the image.");

// "MS Sans Serif" at a height of 11 pixels: 8 points at 96 pixels per inch.
QFont WindowFont()
{
    return MsSansSerifFont(8, 96, QFont::Normal);
}

}  // namespace

// A picture below one pixel cannot be made: the size check fails it. The
// window captures a page only once its document is complete.
constexpr TRenderRules kRenderRules{1, true};

// What the output stage asks of the window.
class TPixelpressMainForm::OutputSide final : public OutputFrontEnd {
public:
    explicit OutputSide(TPixelpressMainForm& form) : form_(form) {}

    bool CancelRequested() const override { return form_.renderer_->CancelRequested(); }
    double ThumbPercent(const TCaptureJob&) override { return DecimalNumberFromText(form_.ui_->EditPercent->text()); }
    bool ShowInformation(const QString& text) override
    {
        form_.ShowMessage(MessageKind::Information, text);
        return true;
    }
    void LeaveOutputStage() noexcept override { form_.LeaveOutputStage(); }

private:
    TPixelpressMainForm& form_;
};

// Where the page renderer hands its outcome.
class TPixelpressMainForm::RendererSide final : public TRendererFrontEnd {
public:
    explicit RendererSide(TPixelpressMainForm& form) : form_(form) {}

    // The window's steps run within this one call, as the window's order
    // asks; the engine is read meanwhile (the call comes from the event
    // loop), so the next capture's page is made while a box of the stage is
    // open.
    void PictureReady(TPictureHandOver handOver) override
    {
        if (form_.closed_)
            return;
        form_.ui_->StatusBar->clearMessage();
        form_.SetDefaultCursor();
        if (!form_.renderer_->CancelRequested())
            form_.webBrowser_->PrepareNextPage();
        const OutputResult result = ::RunOutputStage(handOver.job, handOver.pageBitmap, *form_.outputSide_,
                                                     handOver.written.get());
        if (result.Outcome == OutputOutcome::Failed)
            form_.Fail(result.Failure);
    }
    void CaptureFailed(const TCaptureFailure& failure) override { form_.Fail(failure); }

private:
    TPixelpressMainForm& form_;
};

TPixelpressMainForm::TPixelpressMainForm(bool startedWithArguments, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TPixelpressMainForm>()),
      startedWithArguments_(startedWithArguments),
      rendererSide_(std::make_unique<RendererSide>(*this)),
      outputSide_(std::make_unique<OutputSide>(*this))
{
    Q_INIT_RESOURCE(pixelpress);
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(520, 528);
    setFont(WindowFont());
    SetApplicationWindow(this);
    // The check boxes that title the groups stand over a gap in the frame's
    // top line, as a group box's own caption does: the frame is a plain line
    // through their middle, without the style's shaded inside, and each
    // title covers it as far as its text goes.
    for (QGroupBox* group : {ui_->GroupBoxSize, ui_->GroupBoxTumb, ui_->GroupBoxPrint})
        group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                                            " margin-top: 6px; }"));
    for (QCheckBox* title : {ui_->CheckBoxSave, ui_->CheckBoxThumb, ui_->CheckBoxPrint}) {
        title->setAutoFillBackground(true);
        title->resize(title->sizeHint().width(), title->height());
    }

    webBrowser_ = new TWebBrowserActiveX(this);
    webBrowser_->setObjectName(QStringLiteral("WebBrowser"));
    renderer_ = std::make_unique<PageRenderer>(*webBrowser_, pageBitmap_, *rendererSide_, kRenderRules);
    SaveDialog = MakeSaveDialog(this);
    OpenDialog = MakeOpenDialog(this);

    SetUpWindowMenu();
    ConnectHandlers();
    SetUpKeys();
    FormCreate();
    ui_->ComboBoxAddress->setFocus();
}

TPixelpressMainForm::~TPixelpressMainForm()
{
    SetDefaultCursor();
    renderer_.reset();
}

template <typename Handler>
void TPixelpressMainForm::RunHandler(Handler&& handler)
{
    // Caught here and shown by the application's error box: left to the
    // boundary in TApplication::notify, the error would be unwound through
    // Qt Widgets' own frames, which are built without exception support, so
    // their clean-ups would not run.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowApplicationError(ExceptionText(error));
    }
}

void TPixelpressMainForm::ConnectHandlers()
{
    const auto on = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, [this, handler](auto&&... args) { RunHandler([&] { handler(args...); }); });
    };
    on(ui_->ButtonLoad, &QPushButton::clicked, [this](bool) { ButtonLoadClick(); });
    on(ui_->ButtonCancel, &QPushButton::clicked, [this](bool) { ButtonCancelClick(); });
    on(ui_->CheckBoxSave, &QCheckBox::toggled, [this](bool) { CheckBoxSaveClick(); });
    on(ui_->CheckBoxPrint, &QCheckBox::toggled, [this](bool) { CheckBoxPrintClick(); });
    on(ui_->CheckBoxThumb, &QCheckBox::toggled, [this](bool) { CheckBoxThumbClick(); });
    // A radio button's handler runs when the button becomes the selected one.
    for (QRadioButton* button : {ui_->RadioButtonFull, ui_->RadioButtonScreen, ui_->RadioButtonCustom}) {
        on(button, &QRadioButton::toggled, [this, button](bool checked) {
            if (checked)
                RadioButtonFullClick(button);
        });
    }
    for (QRadioButton* button : {ui_->RadioButtonThumbWidth, ui_->RadioButtonThumbHeight, ui_->RadioButtonThumbPer}) {
        on(button, &QRadioButton::toggled, [this](bool checked) {
            if (checked)
                RadioButtonThumbWidthClick();
        });
    }
    on(ui_->SpeedButtonSelect, &QToolButton::clicked, [this](bool) { SpeedButtonSelectClick(); });
    for (QToolButton* button : {ui_->SpeedButtonFile, ui_->SpeedButtonThumb})
        on(button, &QToolButton::clicked, [this, button](bool) { SpeedButtonFileClick(button); });
    on(webBrowser_, &TWebBrowserActiveX::StatusTextChange,
       [this](const QString& text) { WebBrowserStatusTextChange(text); });
    on(webBrowser_, &TWebBrowserActiveX::ProgressChange,
       [this](int progress, int progressMax) { WebBrowserProgressChange(progress, progressMax); });
    on(webBrowser_, &TWebBrowserActiveX::NewWindow2, [this] { WebBrowserNewWindow2(); });
    on(webBrowser_, &TWebBrowserActiveX::OptionsDialogRequested, [this] { WebBrowserOptionsDialogRequested(); });
    on(PopupOptions, &QAction::triggered, [this](bool) { PopupOptionsClick(); });
    on(PopupHelp, &QAction::triggered, [this](bool) { PopupHelpClick(); });
    on(PopupHomePage, &QAction::triggered, [this](bool) { PopupHomePageClick(); });
    on(PopupAbout, &QAction::triggered, [this](bool) { PopupAboutClick(); });
    // The boxes' exit handlers run from their focus-out events (eventFilter).
    for (QWidget* box : {static_cast<QWidget*>(ui_->EditThumbWidth), static_cast<QWidget*>(ui_->EditThumbHeight),
                         static_cast<QWidget*>(ui_->EditPercent)})
        box->installEventFilter(this);
}

// Qt gives a plain window no default and no cancel button: Enter anywhere
// presses the focused push button or else "Save Image", Escape presses
// "Cancel" while it is enabled. The access keys are the controls' own "&"
// mnemonics, which Qt offers from every control of the window.
void TPixelpressMainForm::SetUpKeys()
{
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &TPixelpressMainForm::PressDefaultButton);
    }
    // Enter while the address box's completions show.
    addressCompleter_ = new TAddressCompleter(*ui_->ComboBoxAddress);
    connect(addressCompleter_, &TAddressCompleter::EnterPressed, this, &TPixelpressMainForm::PressDefaultButton);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // First the address box's completions, when they show.
        if (addressCompleter_->ListShown())
            addressCompleter_->CloseList();
        else if (ui_->ButtonCancel->isEnabled())
            ui_->ButtonCancel->click();
    });
}

void TPixelpressMainForm::PressDefaultButton()
{
    // The box holds what was typed or the entry chosen; the list has done.
    addressCompleter_->CloseList();
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* button = focused && focused->window() == this ? focused : ui_->ButtonLoad;
    if (button->isEnabled())
        button->click();
}

bool TPixelpressMainForm::event(QEvent* event)
{
    // Once the window manager has framed the window: the frame counts too.
    if (event->type() == QEvent::WindowActivate && !placedWithFrame_) {
        placedWithFrame_ = true;
        if (testAttribute(Qt::WA_Moved))
            KeepWhollyVisible(*this);
    }
    // The long part of the hint of the control under the mouse.
    if (event->type() == QEvent::StatusTip) {
        ui_->StatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QWidget::event(event);
}

bool TPixelpressMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the box for another control of the window, not the window
        // losing the focus or a menu opening.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The text as left: a number box puts it back to its position
            // right after this.
            QString text;
            void (TPixelpressMainForm::*handler)(const QString&) = nullptr;
            if (watched == ui_->EditThumbWidth) {
                text = ui_->EditThumbWidth->Text();
                handler = &TPixelpressMainForm::EditThumbWidthExit;
            } else if (watched == ui_->EditThumbHeight) {
                text = ui_->EditThumbHeight->Text();
                handler = &TPixelpressMainForm::EditThumbHeightExit;
            } else if (watched == ui_->EditPercent) {
                text = ui_->EditPercent->text();
                handler = &TPixelpressMainForm::EditPercentExit;
            }
            // After the focus has moved: a box shown in the middle of a
            // focus change would disturb it.
            if (handler) {
                QTimer::singleShot(0, this, [this, handler, text] {
                    if (!closed_)
                        RunHandler([&] { (this->*handler)(text); });
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPixelpressMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the first paint has been asked for, so the engine's start never
    // holds it up.
    if (!warmStarted_) {
        warmStarted_ = true;
        QTimer::singleShot(0, this, [this] { StartWarmBrowser(); });
    }
}

void TPixelpressMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // A close whose settings cannot be saved is abandoned after the error
    // box; the next close tries again.
    bool closed = false;
    RunHandler([&] {
        FormClose();
        closed = true;
    });
    if (closed)
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------- creation and closing

void TPixelpressMainForm::FormCreate()
{
    pageBitmap_ = PageBitmap();

    const QSize screen = PrimaryScreenSize();
    ui_->EditWidth->setValue(screen.width());
    ui_->EditThumbWidth->setValue(screen.width());
    ui_->EditHeight->setValue(screen.height());
    ui_->EditThumbHeight->setValue(screen.height());

    const QStringList printers = PrinterNames();
    ui_->ComboBoxPrinters->addItems(printers);
    ui_->ComboBoxPrinters->setCurrentIndex(
        printers.isEmpty() ? -1 : int(printers.indexOf(QPrinterInfo::defaultPrinterName())));

    ReadStoredSettings();

    HelpRouter->SetHelpFile(FindHelpFile(QCoreApplication::applicationFilePath()));

    CheckBoxSaveClick();
    CheckBoxPrintClick();
    CheckBoxThumbClick();
}

bool TPixelpressMainForm::FormCloseQuery()
{
    return true;
}

// Also during a capture: the capture ends with the window. Late events of
// the control reach nothing, and the engine goes once no handler of the
// window runs any more.
void TPixelpressMainForm::FormClose()
{
    if (closed_)
        return;
    if (!startedWithArguments_)
        WriteStoredSettings();
    closed_ = true;
    webBrowser_->disconnect(this);
    if (renderer_) {
        webBrowser_->disconnect(renderer_.get());
        renderer_->Cancel();
    }
    SetDefaultCursor();
    pageBitmap_ = PageBitmap();
    QTimer::singleShot(0, this, [this] { ReleaseBrowser(); });
}

void TPixelpressMainForm::ReleaseBrowser()
{
    renderer_.reset();
    delete webBrowser_;
    webBrowser_ = nullptr;
}

// One engine per window, reused by every capture; it starts without a
// navigation and without waiting.
void TPixelpressMainForm::StartWarmBrowser()
{
    if (!closed_)
        webBrowser_->Prestart();
}

// ---------------------------------------------------------------- enabling rules

void TPixelpressMainForm::CheckBoxSaveClick()
{
    ui_->GroupBoxSize->setEnabled(ui_->CheckBoxSave->isChecked());
}

void TPixelpressMainForm::CheckBoxPrintClick()
{
    ui_->GroupBoxPrint->setEnabled(ui_->CheckBoxPrint->isChecked());
}

void TPixelpressMainForm::CheckBoxThumbClick()
{
    ui_->GroupBoxTumb->setEnabled(ui_->CheckBoxThumb->isChecked());
}

namespace {

// The size buttons' tags.
enum class SizeButton { Full = 1, Screen = 2, Custom = 3 };

}  // namespace

void TPixelpressMainForm::RadioButtonFullClick(QObject* sender)
{
    const auto tag = SizeButton(TagOf(sender));
    const bool custom = tag != SizeButton::Full && tag != SizeButton::Screen;
    ui_->EditWidth->setEnabled(custom);
    ui_->EditHeight->setEnabled(custom);
    const auto* button = qobject_cast<QRadioButton*>(sender);
    ui_->CheckBoxCrop->setEnabled(tag == SizeButton::Full && button && button->isChecked());
    ui_->EditCrop->setEnabled(ui_->CheckBoxCrop->isEnabled());
}

void TPixelpressMainForm::RadioButtonThumbWidthClick()
{
    const bool byWidth = ui_->RadioButtonThumbWidth->isChecked();
    const bool byHeight = ui_->RadioButtonThumbHeight->isChecked();
    const bool byPercent = ui_->RadioButtonThumbPer->isChecked();
    ui_->EditThumbWidth->setEnabled(byWidth);
    ui_->LabelPixWith->setEnabled(byWidth);
    ui_->EditThumbHeight->setEnabled(byHeight);
    ui_->LabelPixHeight->setEnabled(byHeight);
    ui_->EditPercent->setEnabled(byPercent);
    ui_->LabelPer->setEnabled(byPercent);
    ui_->CheckBoxCropThumb->setEnabled(byWidth);
    ui_->EditCropThumb->setEnabled(byWidth);
}

// ---------------------------------------------------------------- number checks

void TPixelpressMainForm::EditThumbWidthExit(const QString& text)
{
    CheckWholeNumberText(text);
}

void TPixelpressMainForm::EditThumbHeightExit(const QString& text)
{
    CheckWholeNumberText(text);
}

void TPixelpressMainForm::EditPercentExit(const QString& text)
{
    DecimalNumberFromText(text);
}

// ---------------------------------------------------------------- file buttons

void TPixelpressMainForm::SpeedButtonSelectClick()
{
    const QFileInfo typed(ui_->ComboBoxAddress->currentText());
    if (!typed.filePath().isEmpty() && typed.isFile())
        OpenDialog->setDirectory(typed.absolutePath());
    OpenDialog->selectFile(QString());
    if (!RunFileDialog(*OpenDialog))
        return;
    ui_->ComboBoxAddress->setEditText(OpenDialog->selectedFiles().constFirst());
}

// Tag 0: the image file; tag 1: the thumbnail file.
void TPixelpressMainForm::SpeedButtonFileClick(QObject* sender)
{
    QLineEdit* box = ui_->EditFile;
    if (TagOf(sender) == 1) {
        box = ui_->EditThumb;
        box->setText(ThumbNameForDialog(box->text(), ui_->EditFile->text()));
        SaveDialog->setWindowTitle(QStringLiteral("Select Thumb File"));
    } else {
        SaveDialog->setWindowTitle(QStringLiteral("Select Target File"));
    }
    SelectFilterFor(*SaveDialog, box->text());
    SaveDialog->selectFile(box->text());
    if (!RunFileDialog(*SaveDialog))
        return;
    box->setText(SaveDialog->selectedFiles().constFirst());
}

// ---------------------------------------------------------------- a capture

void TPixelpressMainForm::ButtonLoadClick()
{
    const QString address = ui_->ComboBoxAddress->currentText();
    if (address.isEmpty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Please enter a Web Address!"));
        ui_->ComboBoxAddress->setFocus();
        return;
    }
    if (ui_->CheckBoxSave->isChecked() && ui_->EditFile->text().isEmpty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Please enter target file name!"));
        ui_->EditFile->setFocus();
        return;
    }
    if (!ui_->CheckBoxSave->isChecked() && !ui_->CheckBoxPrint->isChecked() && !ui_->CheckBoxThumb->isChecked()) {
        ShowMessage(MessageKind::Warning, kNothingToDoText);
        return;
    }
    if (ui_->CheckBoxThumb->isChecked() && ui_->EditThumb->text().isEmpty())
        ui_->EditThumb->setText(ThumbNameForCapture(ui_->EditFile->text(), address));
    AddToAddressHistory(address);

    EnterBusy();
    ui_->Panel->setEnabled(false);
    pageBitmap_ = QImage(1, 1, kPageBitmapFormat);
    pageBitmap_.fill(Qt::white);
    renderer_->Start(JobFromControls());
    // The next capture's page is made while this one is drawn, when the
    // engine leaves a core free, rather than beside the file's encoding.
    if (busy_ && webBrowser_)
        webBrowser_->PrepareNextPageWhileDrawn();
}

// The address goes on top of the history unless an entry already equals it
// without regard to case; entries keep their places.
bool TPixelpressMainForm::AddToAddressHistory(const QString& address)
{
    QComboBox* box = ui_->ComboBoxAddress;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(address, Qt::CaseInsensitive) == 0)
            return false;
    }
    box->insertItem(0, address);
    box->setEditText(address);
    return true;
}

TCaptureJob TPixelpressMainForm::JobFromControls() const
{
    TCaptureJob job;
    job.Address = ui_->ComboBoxAddress->currentText();
    job.ImageOption = ui_->RadioButtonScreen->isChecked()   ? TCaptureJob::TImageOption::ScreenResolution
                      : ui_->RadioButtonCustom->isChecked() ? TCaptureJob::TImageOption::Custom
                                                            : TCaptureJob::TImageOption::FullPage;
    job.ImageWidth = ui_->EditWidth->value();
    job.ImageHeight = ui_->EditHeight->value();
    job.SaveAsImage = ui_->CheckBoxSave->isChecked();
    job.ImageFile = ui_->EditFile->text();
    job.CreateThumb = ui_->CheckBoxThumb->isChecked();
    job.ThumbFile = ui_->EditThumb->text();
    job.FillWidth = ui_->RadioButtonThumbWidth->isChecked() ? 0 : ui_->RadioButtonThumbHeight->isChecked() ? 1 : 2;
    job.ThumbWidth = ui_->EditThumbWidth->value();
    job.ThumbHeight = ui_->EditThumbHeight->value();
    job.DoCropFull = ui_->CheckBoxCrop->isChecked();
    job.CropFull = ui_->EditCrop->value();
    job.DoCropThumb = ui_->CheckBoxCropThumb->isChecked();
    job.CropThumb = ui_->EditCropThumb->value();
    job.PrintImage = ui_->CheckBoxPrint->isChecked();
    job.PrinterIndex = ui_->ComboBoxPrinters->currentIndex();
    job.CopyClipboard = ui_->CheckBoxClipboard->isChecked();
    job.OpenImage = ui_->CheckBoxOpen->isChecked();
    job.ShowDoneMessage = true;
    job.SuppressErrors = false;
    job.UserAgent = options_.UserAgent;
    job.Languages = options_.Languages;
    job.JavaScript = options_.JavaScript;
    job.TrueColor = options_.TrueColor;
    job.DelayMs = options_.DelayMs;
    job.WaitFor = options_.WaitFor;
    job.Hide = options_.Hide;
    job.DeviceScale = options_.ScalePercent / 100.0;
    job.DarkColorScheme = options_.DarkColorScheme;
    job.Device = options_.Device;
    // A device draws at its own scale while the dialog's scale is 1, as
    // Pixcli's /device does unless /scale is given.
    if (const DeviceProfile* device = FindDevice(options_.Device); device && options_.ScalePercent == 100)
        job.DeviceScale = device->scale;
    job.Settle = options_.Settle;
    job.Still = options_.Still;
    job.ImageQuality = options_.ImageQuality;
    return job;
}

// The capture goes on without the window: loading stops and the output
// stage will do nothing; the window is usable again at once.
void TPixelpressMainForm::ButtonCancelClick()
{
    renderer_->Cancel();
    ReturnToIdle();
}

// ---------------------------------------------------------------- busy and idle

void TPixelpressMainForm::EnterBusy()
{
    busy_ = true;
    ui_->ButtonLoad->setEnabled(false);
    ui_->ButtonCancel->setEnabled(true);
    ui_->ProgressBar->setVisible(true);
    SetBusyCursor();
}

void TPixelpressMainForm::SetBusyCursor()
{
    if (busyCursor_)
        return;
    busyCursor_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TPixelpressMainForm::SetDefaultCursor()
{
    if (!busyCursor_)
        return;
    busyCursor_ = false;
    QApplication::restoreOverrideCursor();
}

void TPixelpressMainForm::LeaveOutputStage()
{
    busy_ = false;
    ui_->Panel->setEnabled(true);
    ui_->ProgressBar->setVisible(false);
    ui_->ButtonLoad->setEnabled(true);
    ui_->ButtonCancel->setEnabled(false);
    PrepareNextPage();
}

// While the window is idle, the next capture's page is made on the running
// engine, so that the next "Save Image" navigates at once.
void TPixelpressMainForm::PrepareNextPage()
{
    QTimer::singleShot(0, this, [this] {
        if (!closed_ && !busy_ && webBrowser_)
            webBrowser_->PrepareNextPage();
    });
}

void TPixelpressMainForm::ReturnToIdle()
{
    ui_->StatusBar->clearMessage();
    SetDefaultCursor();
    LeaveOutputStage();
}

void TPixelpressMainForm::ShowMessage(MessageKind kind, const QString& text)
{
    if (!closed_)
        ShowMessageDialog(this, kind, text);
}

// ---------------------------------------------------------------- browser events

void TPixelpressMainForm::WebBrowserStatusTextChange(const QString& text)
{
    ui_->StatusBar->showMessage(text);
}

void TPixelpressMainForm::WebBrowserProgressChange(int progress, int progressMax)
{
    ui_->ProgressBar->setMaximum(progressMax);
    ui_->ProgressBar->setValue(progress);
}

// The control itself refuses every window a page tries to open.
void TPixelpressMainForm::WebBrowserNewWindow2()
{
}

// For the page or any of its frames. The window is usable again after the
// dialog; a page whose frame failed may still complete and be captured.
void TPixelpressMainForm::WebBrowserNavigateError(const QString& url)
{
    ShowMessage(MessageKind::Error, NavigateErrorText(url));
    SetDefaultCursor();
    ui_->ProgressBar->setVisible(false);
    ui_->ButtonLoad->setEnabled(true);
    ui_->ButtonCancel->setEnabled(false);
    ui_->Panel->setEnabled(true);
    busy_ = false;
    if (startedWithArguments_)
        close();
    else
        PrepareNextPage();
}

namespace {

// How the window shows a failure of each kind.
enum class Shown {
    Nothing,  // the window only returns to idle
    ErrorDialog,  // the window's error dialog, then back to idle
    ApplicationError,  // back to idle, then the application's error box
    NavigationError,  // WebBrowserNavigateError
};

struct FailureRow {
    TFailureKind kind;
    Shown shown;
};

constexpr FailureRow kFailureTable[] = {
    {TFailureKind::Start, Shown::ApplicationError},     {TFailureKind::Navigation, Shown::NavigationError},
    {TFailureKind::TimeLimit, Shown::ApplicationError}, {TFailureKind::EngineLost, Shown::ApplicationError},
    {TFailureKind::NoDocument, Shown::Nothing},         {TFailureKind::Capture, Shown::ApplicationError},
    {TFailureKind::SizeCheck, Shown::ErrorDialog},      {TFailureKind::UnsupportedExtension, Shown::ApplicationError},
    {TFailureKind::Write, Shown::ApplicationError},     {TFailureKind::Output, Shown::ApplicationError},
    {TFailureKind::Stopped, Shown::ApplicationError},   {TFailureKind::Request, Shown::ApplicationError},
};

static_assert(RowsFollowTheKinds(kFailureTable));

}  // namespace

void TPixelpressMainForm::Fail(const TCaptureFailure& failure)
{
    if (closed_)
        return;
    switch (kFailureTable[size_t(failure.Kind)].shown) {
    case Shown::Nothing:
        ReturnToIdle();
        return;
    case Shown::ErrorDialog:
        ShowMessage(MessageKind::Error, SizeCheckBoxText());
        ReturnToIdle();
        return;
    case Shown::ApplicationError:
        // The error box comes after the window is idle again.
        ReturnToIdle();
        ShowApplicationError(failure.Text);
        return;
    case Shown::NavigationError:
        WebBrowserNavigateError(failure.Url);
        return;
    }
}

// ---------------------------------------------------------------- settings and options

TSettingsControls TPixelpressMainForm::SettingsControls()
{
    return TSettingsControls::Find(this, &options_);
}

void TPixelpressMainForm::ReadStoredSettings()
{
    ReadSettings(SettingsControls(), PrimaryScreenSize());
    // A stored position may lie off the screens attached now; the stored
    // value itself stays until the window closes.
    if (testAttribute(Qt::WA_Moved))
        KeepWhollyVisible(*this);
    webBrowser_->SetEngineSettings(options_.Engine);
}

void TPixelpressMainForm::WriteStoredSettings()
{
    WriteSettings(SettingsControls());
}

// The browser asks for it when its document runs the options command.
void TPixelpressMainForm::WebBrowserOptionsDialogRequested()
{
    if (closed_)
        return;
    TEngineOptionsDialog dialog(*webBrowser_, options_, this);
    // The window may have been closed while the dialog was open.
    if (dialog.exec() != QDialog::Accepted || closed_)
        return;
    options_ = dialog.Options();
    webBrowser_->SetEngineSettings(options_.Engine);
    PrepareNextPage();
}
