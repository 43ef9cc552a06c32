/*
 * Builds the options dialog from a TWindowOptions, reads the controls back into one, and decides
 * when OK may close it. accept() checks the plain texts at once, then queues the filled selector
 * boxes and puts them to the engine one by one. CheckNextSelectors() asks and SelectorsChecked()
 * takes the answer, each leading to the other until the queue is empty or a box is refused. The
 * round number ties an answer to its question, so one that arrives after a timeout, a refusal or
 * the closing of the dialog changes nothing.
 */
#include "engine_options_dialog.h"

#include "browser/prepare/device_table.h"
#include "browser/prepare/page_preparation.h"
#include "browser/prepare/page_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "browser/web_browser.h"
#include "message_dialogs.h"

namespace {

// How long the engine may take to read a selector list; without an answer
// the list is taken, and the capture reads it again.
constexpr int kSelectorDeadlineMs = 5000;

// Returns the control it was given, so that the initialiser list can create, name and store a
// control in one expression.
template <typename T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}  // namespace

// The controls get this dialog as their parent, which deletes them, so the members are plain
// pointers. The options are only read here; edits stay in the controls until Options() collects
// them.
TEngineOptionsDialog::TEngineOptionsDialog(TWebBrowserActiveX& browser, const TWindowOptions& options, QWidget* parent)
    : QDialog(parent),
      browser_(&browser),
      engine_(Named(new QLabel(this), "LabelEngine")),
      version_(Named(new QLabel(this), "LabelVersion")),
      proxy_(Named(new QLineEdit(options.Engine.Proxy, this), "EditProxy")),
      userAgent_(Named(new QLineEdit(options.UserAgent, this), "EditUserAgent")),
      languages_(Named(new QLineEdit(options.Languages, this), "EditLanguages")),
      javaScript_(Named(new QCheckBox(QStringLiteral("Run &JavaScript"), this), "CheckBoxJavaScript")),
      images_(Named(new QCheckBox(QStringLiteral("Load &images"), this), "CheckBoxImages")),
      delay_(Named(new QSpinBox(this), "EditDelay")),
      waitFor_(Named(new QLineEdit(options.WaitFor, this), "EditWaitFor")),
      hide_(Named(new QLineEdit(options.Hide, this), "EditHide")),
      scale_(Named(new QDoubleSpinBox(this), "EditScale")),
      dark_(Named(new QCheckBox(QStringLiteral("&Dark colour scheme"), this), "CheckBoxDark")),
      device_(Named(new QComboBox(this), "ComboBoxDevice")),
      settle_(
          Named(new QCheckBox(QStringLiteral("Wait for &fonts, requests and motion to settle (10 s at most)"), this),
                "CheckBoxSettle")),
      still_(Named(new QCheckBox(QStringLiteral("Stop &motion: animations at their end, no caret, still videos"), this),
                   "CheckBoxStill")),
      trueColor_(Named(new QCheckBox(QStringLiteral("&True-colour pictures (8 bits a channel instead of 5-6-5)"), this),
                       "CheckBoxTrueColor")),
      quality_(Named(new QSpinBox(this), "EditQuality"))
{
    setWindowTitle(QStringLiteral("Internet Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    engine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    proxy_->setPlaceholderText(QStringLiteral("none (for instance http://proxy.example.com:3128)"));
    userAgent_->setPlaceholderText(QStringLiteral("the engine's own"));
    languages_->setPlaceholderText(QStringLiteral("the engine's own (for instance de-CH, en)"));
    userAgent_->setMinimumWidth(360);
    javaScript_->setChecked(options.JavaScript);
    images_->setChecked(options.Engine.Images);
    trueColor_->setChecked(options.TrueColor);
    // The range comes before the value, since a spin box clamps what it is given: with Qt's
    // default maximum of 99, a stored delay of 2500 would turn into 99.
    delay_->setRange(0, kLongestDelayMs);
    delay_->setSuffix(QStringLiteral(" ms"));
    delay_->setGroupSeparatorShown(false);
    delay_->setValue(options.DelayMs);
    waitFor_->setPlaceholderText(QStringLiteral("a CSS selector (for instance #chart)"));
    hide_->setPlaceholderText(QStringLiteral("CSS selectors (for instance #consent, .ad)"));
    // Stored in percent, shown as a factor: 150 appears as 1.50. Options() converts it back.
    scale_->setRange(kLeastScalePercent / 100.0, kGreatestScalePercent / 100.0);
    scale_->setDecimals(2);
    scale_->setSingleStep(0.25);
    scale_->setValue(options.ScalePercent / 100.0);
    dark_->setChecked(options.DarkColorScheme);
    // The device table's names; the first entry is none. A device brings
    // its viewport, touch and user agent, and its scale while Scale is 1.
    device_->addItem(QStringLiteral("none"), QString());
    // The name serves as both the text and the data of an entry; the data is what is searched for
    // below and what Options() returns.
    for (const DeviceProfile& device : DeviceTable())
        device_->addItem(QLatin1String(device.name), QLatin1String(device.name));
    // findData gives -1 for a name that is not in the table; max turns that into 0, the "none"
    // entry, instead of leaving the box without a selection.
    device_->setCurrentIndex(std::max(0, device_->findData(options.Device)));
    settle_->setChecked(options.Settle);
    still_->setChecked(options.Still);
    quality_->setRange(1, 100);
    quality_->setValue(options.ImageQuality);

    auto* engineBox = new QGroupBox(QStringLiteral("Web engine"), this);
    auto* engineForm = new QFormLayout(engineBox);
    engineForm->addRow(QStringLiteral("Program:"), engine_);
    engineForm->addRow(QStringLiteral("Version:"), version_);

    auto* pagesBox = new QGroupBox(QStringLiteral("Pages loaded from now on"), this);
    auto* pagesForm = new QFormLayout(pagesBox);
    pagesForm->addRow(QStringLiteral("&Proxy:"), proxy_);
    pagesForm->addRow(QStringLiteral("&User agent:"), userAgent_);
    pagesForm->addRow(QStringLiteral("&Languages:"), languages_);
    pagesForm->addRow(javaScript_);
    pagesForm->addRow(images_);

    auto* beforeBox = new QGroupBox(QStringLiteral("Before the picture"), this);
    auto* beforeForm = new QFormLayout(beforeBox);
    beforeForm->addRow(QStringLiteral("&Wait for:"), waitFor_);
    // The underlined letters differ throughout the dialog. D belongs to the dark colour scheme, so
    // Delay takes E and Device takes V.
    beforeForm->addRow(QStringLiteral("D&elay:"), delay_);
    beforeForm->addRow(QStringLiteral("&Hide:"), hide_);
    beforeForm->addRow(QStringLiteral("&Scale:"), scale_);
    beforeForm->addRow(dark_);
    beforeForm->addRow(QStringLiteral("De&vice:"), device_);
    beforeForm->addRow(settle_);
    beforeForm->addRow(still_);

    // Tab goes through the boxes as they stand.
    setTabOrder(waitFor_, delay_);

    auto* picturesBox = new QGroupBox(QStringLiteral("Pictures"), this);
    auto* picturesForm = new QFormLayout(picturesBox);
    picturesForm->addRow(trueColor_);
    picturesForm->addRow(QStringLiteral("JPEG and WebP &quality:"), quality_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TEngineOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TEngineOptionsDialog::reject);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    selectorDeadline_.setSingleShot(true);
    // One second longer than the time the engine is given (6000 ms against 5000), so that its own
    // answer normally comes first and this timer only steps in when none arrives.
    selectorDeadline_.setInterval(kSelectorDeadlineMs + 1000);
    // round_ is read when the timer fires, not when it is connected, so the timeout counts for the
    // question then open.
    connect(&selectorDeadline_, &QTimer::timeout, this, [this] { SelectorsChecked(round_, false); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(engineBox);
    layout->addWidget(pagesBox);
    layout->addWidget(beforeBox);
    layout->addWidget(picturesBox);
    layout->addWidget(buttons);

    ShowEngine(browser);
    // The version may become known while the dialog is open. The connection ends with either
    // object, so the captured reference is not used after the browser is gone.
    connect(&browser, &TWebBrowserActiveX::EngineVersionKnown, this, [this, &browser] { ShowEngine(browser); });
}

void TEngineOptionsDialog::ShowEngine(const TWebBrowserActiveX& browser)
{
    const QString program = browser.EngineProgram();
    engine_->setText(program.isEmpty() ? QStringLiteral("(not running)") : program);
    const QString version = browser.EngineVersion();
    version_->setText(version.isEmpty() ? QStringLiteral("(not known yet)") : version);
}

// Texts are trimmed, so a box holding only blanks counts as empty. Nothing is validated here;
// accept() does that with the result.
TWindowOptions TEngineOptionsDialog::Options() const
{
    TWindowOptions options;
    options.Engine.Proxy = proxy_->text().trimmed();
    options.UserAgent = userAgent_->text().trimmed();
    options.Languages = languages_->text().trimmed();
    options.JavaScript = javaScript_->isChecked();
    options.Engine.Images = images_->isChecked();
    options.TrueColor = trueColor_->isChecked();
    options.DelayMs = delay_->value();
    options.WaitFor = waitFor_->text().trimmed();
    options.Hide = hide_->text().trimmed();
    // Rounded, not cut off: 1.15 * 100 is slightly below 115 in floating point, and a plain cast
    // would give 114.
    options.ScalePercent = int(std::lround(scale_->value() * 100));
    options.DarkColorScheme = dark_->isChecked();
    // The data, not the text: the first entry gives an empty string, not "none".
    options.Device = device_->currentData().toString();
    options.Settle = settle_->isChecked();
    options.Still = still_->isChecked();
    options.ImageQuality = quality_->value();
    return options;
}

// Closes nothing by itself: the dialog ends in CheckNextSelectors() once no selector box is left
// to ask about.
void TEngineOptionsDialog::accept()
{
    const TWindowOptions options = Options();
    const std::pair<QString, QLineEdit*> checks[] = {
        {ProxyProblem(options.Engine.Proxy), proxy_},
        {UserAgentProblem(options.UserAgent), userAgent_},
        {LanguagesProblem(options.Languages), languages_},
    };
    if (!selectorBoxes_.empty())
        return;  // OK again while the engine reads the selectors
    // An empty problem text means the entry is usable. The first problem found ends the attempt,
    // with its box selected for retyping, before the engine is asked anything.
    for (const auto& [problem, box] : checks) {
        if (!problem.isEmpty()) {
            ShowMessageDialog(this, MessageKind::Error, problem);
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    // Blank boxes are left out, as they set no selector. With both blank the queue stays empty and
    // the next call accepts the dialog immediately.
    for (QLineEdit* box : {waitFor_, hide_})
        if (!box->text().trimmed().isEmpty())
            selectorBoxes_.push_back(box);
    CheckNextSelectors();
}

// Accepting and rejecting both pass through here, so Cancel during a check also stops the timer
// and makes the pending answer stale.
void TEngineOptionsDialog::done(int result)
{
    StopChecking();
    QDialog::done(result);
}

void TEngineOptionsDialog::CheckNextSelectors()
{
    if (selectorBoxes_.empty()) {
        StopChecking();
        // The base class's accept, as this class's own would fill the queue and start the checks
        // over.
        QDialog::accept();
        return;
    }
    ok_->setEnabled(false);
    // Each question gets its own number. If Wait for is asked as round 1 and times out, Hide
    // becomes round 2, and a late answer for 1 is not taken as the verdict on Hide.
    const int round = ++round_;
    selectorDeadline_.start();
    // The browser may be destroyed while the dialog is open; the box then passes, and the call
    // comes back here for the next one.
    if (!browser_) {
        SelectorsChecked(round, false);
        return;
    }
    // The answer can arrive after the dialog has been deleted; the guarded pointer is then null
    // and the callback does nothing.
    const QPointer<TEngineOptionsDialog> self(this);
    browser_->CheckSelectors(selectorBoxes_.front()->text().trimmed(), kSelectorDeadlineMs,
                             [self, round](TWebBrowserActiveX::SelectorVerdict verdict) {
                                 // Only a definite Invalid refuses the box; every other verdict
                                 // lets it pass.
                                 if (self)
                                     self->SelectorsChecked(round,
                                                            verdict == TWebBrowserActiveX::SelectorVerdict::Invalid);
                             });
}

// An engine that cannot tell (none runs, or it does not answer in time)
// lets the selectors pass: the capture refuses them, as Pixcli does.
void TEngineOptionsDialog::SelectorsChecked(int round, bool refused)
{
    // Drops answers to earlier questions, and a second answer to one already settled, since the
    // round has moved on by then.
    if (round != round_ || selectorBoxes_.empty())
        return;
    selectorDeadline_.stop();
    QLineEdit* box = selectorBoxes_.front();
    if (!refused) {
        selectorBoxes_.erase(selectorBoxes_.begin());
        CheckNextSelectors();
        return;
    }
    // The check is ended before the message shows, so OK works again and a late answer finds an
    // old round. The box pointer was copied out of the queue and outlives its clearing.
    const QString selectors = box->text().trimmed();
    StopChecking();
    ShowMessageDialog(this, MessageKind::Error, InvalidSelectorText(selectors));
    box->setFocus();
    box->selectAll();
}

// Can be called with no check running: the number just moves on, and clearing an empty queue or
// stopping an idle timer has no effect.
void TEngineOptionsDialog::StopChecking()
{
    ++round_;
    selectorBoxes_.clear();
    selectorDeadline_.stop();
    if (ok_)
        ok_->setEnabled(true);
}
