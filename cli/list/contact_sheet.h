#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>

#include <map>
#include <optional>

#include "base/result.h"
#include "list/page_report.h"

// The widest preview a contact sheet shows.
inline constexpr int kPreviewWidth = 400;

// A page's preview: the top of its picture, at most as tall as three
// quarters of its width (a long page shows its first screen), scaled down
// to at most kPreviewWidth pixels wide. Made from the picture in memory.
QImage MakePreview(const QImage& picture);

// One page of the sheet.
struct SheetCard {
    PageReport report;
    QSize pixels;  // the picture as written; empty: none
    qint64 bytes = -1;  // the image file's size; -1: none
    QString previewFile;  // the preview's file name in the sheet's folder of files; empty: none
};

// How far the run has come.
enum class SheetState {
    Running,
    Complete,
    Stopped,  // ended by a signal before its end
};

// What the sheet shows at one moment.
struct SheetContents {
    QString listName;
    SheetState state = SheetState::Running;
    QString stoppedBy;  // the signal's name, when Stopped
    QDateTime started;
    qint64 elapsedMs = 0;
    std::map<int, SheetCard> cards;  // by line
};

// The contact sheet as one HTML page that needs nothing beyond itself and
// the files it links (no script, font or style from elsewhere), with links
// relative to the folder the sheet is in. folder: where the sheet is;
// filesFolder: its folder of previews, relative to folder.
QString ContactSheetHtml(const SheetContents& contents, const QString& folder, const QString& filesFolder);

// The contact sheet of a list run: FILE.html, with the previews of its pages
// as JPEG files beside it in FILE_files/. The page is replaced whole each
// time it is written, so a browser that opens it while the run goes on sees
// the pages done so far.
class TContactSheet {
public:
    TContactSheet(QString path, QString listName);

    // Makes the folder of previews and writes the sheet of a run that has
    // not done a page yet, or fails with the reason when it cannot.
    Result<void> Start();
    // The picture of the page on line, as written: its preview is written
    // now, while the picture is in memory.
    Result<void> AddPicture(int line, const QImage& picture);
    void AddPage(const PageReport& report);
    // Writes the sheet as it stands; state and stoppedBy say how far the run came.
    Result<void> Write(SheetState state, const QString& stoppedBy);

private:
    QString path_;
    QString folder_;
    QString filesName_;
    SheetContents contents_;
    std::map<int, SheetCard> pictures_;  // pictures of pages that have not ended yet
    QElapsedTimer clock_;
};
