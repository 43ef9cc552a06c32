/*
 * Answers help requests from the current help file. Popup texts are read from the file anew for
 * each request, so no help file is held open for them. The contents go first to a viewer already
 * open, then to the desktop's program after an asynchronous query, and last to a new viewer.
 */
#include "help/help_router.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "help/chm_file.h"
#include "help/desktop_program.h"
#include "help/help_popup.h"
#include "help/help_viewer.h"
#include "help/popup_topics.h"

namespace {

const QString kPopupTopicFile = QStringLiteral("CSHelp.txt");

}  // namespace

THelpRouter::THelpRouter(QWidget* window) : QObject(window), window_(window), query_(new TDesktopProgramQuery(this))
{
    setObjectName(QStringLiteral("HelpRouter"));
}

THelpRouter::~THelpRouter() = default;

QString THelpRouter::PopupText(int number) const
{
    const std::optional<ChmFile> file = ChmFile::Open(helpFile_);
    if (!file)
        return QString();
    const std::optional<QByteArray> topics = file->Read(kPopupTopicFile);
    if (!topics)
        return QString();
    return ParsePopupTopics(*topics).value(number);
}

void THelpRouter::ContextPopup(int number)
{
    const QPoint place = popupPosition_.value_or(QCursor::pos());
    // Used up even when the number has no text, so a stale position cannot place a later popup.
    popupPosition_.reset();
    const QString text = PopupText(number);
    if (!text.isEmpty())
        THelpPopup::Show(text, place, window_);
}

void THelpRouter::DisplayContents()
{
    if (!QFileInfo(helpFile_).isFile())
        return;
    if (viewer_) {
        viewer_->ShowContents();
        return;
    }
    const QString file = QFileInfo(helpFile_).absoluteFilePath();
    // While an earlier query is still running, Start returns false and drops this callback; the
    // running query's answer then opens the help.
    query_->Start(file, [this, file](bool found) {
        // The desktop's program opens at the file's own start: its table of
        // contents beside its first page.
        if (!found || !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            ShowOwnViewer();
    });
}

void THelpRouter::ShowOwnViewer()
{
    // The pointer turns null when the viewer is closed and deleted, so the next request opens a
    // new one.
    if (!viewer_)
        viewer_ = THelpViewer::Open(helpFile_, window_);
    if (viewer_)
        viewer_->ShowContents();
}
