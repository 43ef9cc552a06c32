// The window menu's commands of the main window, its help and its about box.

#include "main_form.h"

#include <QMenu>
#include <QUuid>

#include "about_form.h"
#include "browser/web_browser.h"
#include "help/context_help.h"
#include "help/help_router.h"
#include "maker_links.h"
#include "system_popup.h"
#include "window_menu.h"

namespace {

// CGID_WebBrowser: the command group of the browser control's own commands.
const QUuid kCgidWebBrowser(QStringLiteral("{ED016940-BD5B-11CF-BA4E-00C04FD70816}"));
// The command of that group that opens the browser's options dialog.
constexpr qint32 kOptionsCommand = 3;
// The command's own default behaviour.
constexpr qint32 kExecDefault = 0;

}  // namespace

void TPixelpressMainForm::SetUpWindowMenu()
{
    PopupMenuSystem = new QMenu(this);
    PopupMenuSystem->setObjectName(QStringLiteral("PopupMenuSystem"));
    const auto entry = [this](const char* name, const QString& text) {
        QAction* action = PopupMenuSystem->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    PopupOptions = entry("PopupOptions", QStringLiteral("Options..."));
    PopupMenuSystem->addSeparator();
    PopupHelp = entry("PopupHelp", QStringLiteral("Help"));
    PopupHomePage = entry("PopupHomePage", QStringLiteral("Home Page"));
    PopupAbout = entry("PopupAbout", QStringLiteral("About..."));

    auto* windowMenu = new TWindowMenu(*this);
    new TSystemPopup(windowMenu->Menu(), *PopupMenuSystem, this);

    HelpRouter = new THelpRouter(this);
    new TContextHelp(*this, *HelpRouter);

    // The browser has a document from its first page on.
    connect(webBrowser_, &TBrowserControl::DocumentComplete, this, [this] { documentLoaded_ = true; });
}

void TPixelpressMainForm::PopupOptionsClick()
{
    ExecDocumentCommand(true, kOptionsCommand, kExecDefault);
}

// The browser's document carries out the command; before the first page
// there is no document and nothing happens. Whatever fails is passed over.
void TPixelpressMainForm::ExecDocumentCommand(bool useBrowserGroup, qint32 command, qint32 option)
{
    const QUuid group = useBrowserGroup ? kCgidWebBrowser : QUuid();
    if (!documentLoaded_ || !webBrowser_)
        return;
    (void)option;
    try {
        // The one command the engine's document knows: its options dialog.
        if (group == kCgidWebBrowser && command == kOptionsCommand)
            webBrowser_->Exec();
    } catch (...) {
        // Not looked at, as the command's result is not.
    }
}

void TPixelpressMainForm::PopupHelpClick()
{
    HelpRouter->DisplayContents();
}

void TPixelpressMainForm::PopupHomePageClick()
{
    OpenWithDesktop(QUrl(kHomePageAddress));
}

void TPixelpressMainForm::PopupAboutClick()
{
    TAboutForm about(this);
    about.exec();
}
