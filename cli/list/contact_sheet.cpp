/*
 * Builds an HTML page with a card for each reported list line, and a folder of small JPEG previews
 * beside it. A page arrives in two steps: AddPicture stores its size and preview under the line
 * number, then AddPage takes that entry, adds the report and the image's file size and puts it
 * among the finished cards. Write renders the whole sheet anew from contents_, so it can be called
 * again as the run goes on. Start has to come first, because it makes the preview folder. The
 * methods share their state without a lock, so calls must not overlap.
 */
#include "list/contact_sheet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "base/capture_error.h"
#include "base/output_file.h"
#include "encoders/jpeg_encoder.h"

namespace {

// The sheet's own style and script. The page allows these two and nothing
// else to run or style it (by their hashes), so no text of a page, an
// address or an error say, can ever act as markup.
const char kStyle[] = R"(
:root { color-scheme: light dark; --line: #8884; --bad: #c62828; --good: #2e7d32; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; }
header { position: sticky; top: 0; z-index: 1; padding: 12px 16px; background: Canvas; border-bottom: 1px solid var(--line); }
h1 { margin: 0 0 4px; font-size: 18px; }
.state { margin: 0 0 8px; }
.state.stopped { color: var(--bad); font-weight: bold; }
.totals { display: flex; flex-wrap: wrap; gap: 4px 20px; margin: 0 0 8px; }
.totals b { font-size: 16px; }
.controls { display: flex; flex-wrap: wrap; gap: 8px 20px; align-items: center; }
.controls input[type=search] { width: 24em; max-width: 100%; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(280px, 1fr)); gap: 16px; padding: 16px; }
.card { border: 1px solid var(--line); border-radius: 6px; overflow: hidden; display: flex; flex-direction: column; }
.card[hidden] { display: none; }
.card.failed, .card.unusable { border-color: var(--bad); }
.shot { display: block; background: #8882; }
.shot img { display: block; width: 100%; height: auto; }
.none { padding: 40px 8px; text-align: center; color: GrayText; }
.info { padding: 8px; overflow-wrap: anywhere; }
.info p { margin: 0 0 4px; }
.address { font-weight: 600; }
.outcome.captured { color: var(--good); }
.outcome.failed, .outcome.unusable { color: var(--bad); }
.facts { color: GrayText; font-size: 12px; }
)";

// The script finds its elements by the ids and data attributes that ContactSheetHtml and CardHtml
// write, so both sides must change together. The word 'captured' has to equal what OutcomeWord
// gives for a captured page, or "Failures only" would hide nothing. Storage is used inside try
// blocks because a browser may refuse it, and the filter has to work without it.
const char kScript[] = R"(
(function () {
  var failures = document.getElementById('failures');
  var address = document.getElementById('address');
  var shown = document.getElementById('shown');
  var cards = Array.prototype.slice.call(document.querySelectorAll('.card'));
  function apply() {
    var text = address.value.trim().toLowerCase();
    var count = 0;
    cards.forEach(function (card) {
      var show = (!failures.checked || card.dataset.outcome !== 'captured') &&
                 (text === '' || card.dataset.address.toLowerCase().indexOf(text) >= 0);
      card.hidden = !show;
      if (show) count++;
    });
    shown.textContent = count + ' of ' + cards.length + ' shown';
    try { sessionStorage.setItem('pixcli-sheet', JSON.stringify([failures.checked, address.value])); } catch (e) {}
  }
  // A sheet that reloads while the run goes on keeps what was chosen.
  try {
    var kept = JSON.parse(sessionStorage.getItem('pixcli-sheet'));
    if (kept) { failures.checked = !!kept[0]; address.value = String(kept[1]); }
  } catch (e) {}
  failures.addEventListener('change', apply);
  address.addEventListener('input', apply);
  apply();
})();
)";

// A content security policy names a style or script by the base64 form of the SHA-256 of its exact
// bytes. Even one blank added between the tag and the text would make the browser reject it.
QString Hash(const char* text)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toBase64());
}

// This escapes the double quote but not the single one, so attributes that take such text must be
// written in double quotes.
QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A file as a link from folder: relative, each part percent-encoded.
QString RelativeLink(const QString& folder, const QString& file)
{
    // For folder "/out" and file "/out/a b/x.png" the link is "a%20b/x.png". The path is split
    // before encoding because toPercentEncoding would turn the slashes into "%2F"; without
    // encoding, a "#" or "?" in a name would end the path early.
    const QString relative = QDir(folder).relativeFilePath(QFileInfo(file).absoluteFilePath());
    QStringList parts;
    for (const QString& part : relative.split(u'/'))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
    return parts.join(u'/');
}

// 1500 gives "1.5 s", 125000 gives "2 min 5 s" and 7384000 gives "2 h 3 min". From one minute on
// the remainder is cut off, not rounded; below it rounding applies, so 59960 reads "60.0 s".
QString Seconds(qint64 milliseconds)
{
    if (milliseconds < 60000)
        return QString::number(double(milliseconds) / 1000, 'f', 1) + QStringLiteral(" s");
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
}

// Units step by 1024, so 1536 gives "1.5 KB". MB is the largest unit: 3 GB reads "3072.0 MB".
QString Bytes(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

// The outcome word serves as CSS class, as data attribute for the filter and as visible text, so
// it must match the class names in kStyle. The id "line-N" lets a link point at a single card.
QString CardHtml(const SheetCard& card, const QString& folder, const QString& filesLink)
{
    const PageReport& report = card.report;
    const QString outcome = OutcomeWord(report.outcome);
    QString html = QStringLiteral("<article class=\"card ") + outcome + QStringLiteral("\" data-outcome=\"") + outcome
                   + QStringLiteral("\" data-address=\"") + Escaped(report.address) + QStringLiteral("\" id=\"line-")
                   + QString::number(report.line) + QStringLiteral("\">\n");
    // A size of zero or more counts as a written image, so even an empty file is linked; a
    // negative one leaves the preview without a link. The same flag picks the opening and the
    // closing tag below, which keeps them paired.
    const bool written = card.bytes >= 0;
    if (!card.previewFile.isEmpty()) {
        html += written ? QStringLiteral("<a class=\"shot\" href=\"") + RelativeLink(folder, report.imageFile)
                              + QStringLiteral("\">")
                        : QStringLiteral("<div class=\"shot\">");
        html += QStringLiteral("<img src=\"") + filesLink + u'/' + card.previewFile
                + QStringLiteral("\" alt=\"\" loading=\"lazy\">");
        html += written ? QStringLiteral("</a>\n") : QStringLiteral("</div>\n");
    } else {
        html += QStringLiteral("<div class=\"shot none\">no picture</div>\n");
    }
    html += QStringLiteral("<div class=\"info\">\n<p class=\"address\">") + Escaped(report.address)
            + QStringLiteral("</p>\n<p class=\"outcome ") + outcome + QStringLiteral("\">");
    if (report.outcome == PageOutcome::Captured)
        html += QStringLiteral("captured");
    else
        html += outcome + QStringLiteral(": ") + Escaped(report.error);
    html += QStringLiteral("</p>\n<p class=\"facts\">line ") + QString::number(report.line) + QStringLiteral(" · ")
            + Seconds(report.milliseconds);
    // The size is known only when AddPicture ran for this line.
    if (!card.pixels.isEmpty())
        html += QStringLiteral(" · %1 × %2 px").arg(card.pixels.width()).arg(card.pixels.height());
    if (written)
        html += QStringLiteral(" · ") + Bytes(card.bytes);
    html += QStringLiteral("</p>\n");
    if (written)
        html += QStringLiteral("<p class=\"facts\"><a href=\"") + RelativeLink(folder, report.imageFile)
                + QStringLiteral("\">") + Escaped(QFileInfo(report.imageFile).fileName())
                + QStringLiteral("</a></p>\n");
    html += QStringLiteral("</div>\n</article>\n");
    return html;
}

// The noun in what goes into the message. All three values are filled in at once, so a "%1" in a
// path stays as it is.
Result<void> WriteWhole(const QString& path, const QByteArray& bytes, const QString& what)
{
    if (const Result<void> written = WriteOutputFile(path, bytes); !written)
        return Result<void>::Failed(
            QStringLiteral("Cannot write the %1 \"%2\": %3").arg(what, path, written.FailureText()));
    return {};
}

}  // namespace

QImage MakePreview(const QImage& picture)
{
    if (picture.isNull())
        return QImage();
    const int width = picture.width();
    // Keeps the top of the page in a 4:3 shape: 1280 by 5000 gives 960 rows, 1280 by 400 keeps its
    // 400. The 64-bit product cannot overflow, and the lower bound of 1 covers a picture one pixel
    // wide, where 3 / 4 is 0.
    const int rows = std::clamp(int(qint64(width) * 3 / 4), 1, picture.height());
    // The top rows in place: no copy of a long page.
    const QImage top(picture.constBits(), width, rows, picture.bytesPerLine(), picture.format());
    // top only refers to the pixels of picture, so a real copy is returned; without it the preview
    // would point at freed memory once the picture is gone.
    if (width <= kPreviewWidth)
        return top.copy();
    // A very wide, low picture would round down to height 0, which scales to a null image; one row
    // is the least.
    const int height = std::max(1, int(qint64(rows) * kPreviewWidth / width));
    return top.scaled(kPreviewWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString ContactSheetHtml(const SheetContents& contents, const QString& folder, const QString& filesFolder)
{
    int succeeded = 0;
    // Adds 1 for each captured page. Every other outcome counts as failed, unusable lines
    // included: 10 cards with 7 captured show 3 failed.
    for (const auto& [line, card] : contents.cards)
        succeeded += card.report.outcome == PageOutcome::Captured;
    const int pages = int(contents.cards.size());

    QString html = QStringLiteral("<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    // Everything is forbidden first, then images and the two hashed texts are allowed. "file:" is
    // for a sheet opened from disk, 'self' for one delivered by a web server.
    html += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self' "
                           "file:; style-src 'sha256-")
            + Hash(kStyle) + QStringLiteral("'; script-src 'sha256-") + Hash(kScript) + QStringLiteral("'\">\n");
    html += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    // Only a running sheet reloads itself. Once it is written as complete or stopped, an open page
    // loads that version and then stays still.
    if (contents.state == SheetState::Running)
        html += QStringLiteral("<meta http-equiv=\"refresh\" content=\"5\">\n");
    html += QStringLiteral("<title>Pixcli: ") + Escaped(contents.listName) + QStringLiteral("</title>\n<style>")
            + QString::fromUtf8(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n<header>\n<h1>Pixcli: ")
            + Escaped(contents.listName) + QStringLiteral("</h1>\n");
    const QString started = contents.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    switch (contents.state) {
    case SheetState::Running:
        html += QStringLiteral("<p class=\"state running\">Started %1; the run goes on (this page reloads every 5 "
                               "seconds).</p>\n")
                    .arg(started);
        break;
    case SheetState::Complete:
        html += QStringLiteral("<p class=\"state complete\">Started %1; the run is complete.</p>\n").arg(started);
        break;
    case SheetState::Stopped:
        html += QStringLiteral("<p class=\"state stopped\">Started %1; the run was stopped by %2 before its end: "
                               "the pages shown are those that ended.</p>\n")
                    .arg(started, Escaped(contents.stoppedBy));
        break;
    }
    // The values are numbers and durations without a "%", so filling them in one after another
    // cannot hit a marker brought in by an earlier one.
    html += QStringLiteral("<p class=\"totals\"><span>pages <b id=\"pages\">%1</b></span> <span>succeeded <b "
                           "id=\"succeeded\">%2</b></span> <span>failed <b id=\"failed\">%3</b></span> <span>total "
                           "time <b id=\"time\">%4</b></span></p>\n")
                .arg(pages)
                .arg(succeeded)
                .arg(pages - succeeded)
                .arg(Seconds(contents.elapsedMs));
    // The span "shown" is left empty here; the script fills it when it first applies the filter.
    html += QStringLiteral(
        "<p class=\"controls\"><label><input type=\"checkbox\" id=\"failures\"> Failures only</label> "
        "<input type=\"search\" id=\"address\" placeholder=\"Filter by address\" "
        "aria-label=\"Filter by address\"> <span id=\"shown\"></span></p>\n</header>\n<main>\n");
    // The folder name is encoded once for all cards. The preview names need no encoding, as
    // AddPicture makes them from plain letters and the line number.
    const QString filesLink = QString::fromLatin1(QUrl::toPercentEncoding(filesFolder));
    for (const auto& [line, card] : contents.cards)
        html += CardHtml(card, folder, filesLink);
    // The script stands after the cards because it collects them as soon as it runs.
    html += QStringLiteral("</main>\n<script>") + QString::fromUtf8(kScript)
            + QStringLiteral("</script>\n</body>\n</html>\n");
    return html;
}

// For "/out/sheet.html" the folder is "/out" and the previews go to "sheet_files". Only the last
// suffix is dropped, so "run.1.html" gives "run.1_files".
TContactSheet::TContactSheet(QString path, QString listName) : path_(std::move(path))
{
    const QFileInfo info(path_);
    folder_ = info.absolutePath();
    filesName_ = info.completeBaseName() + QStringLiteral("_files");
    contents_.listName = std::move(listName);
    contents_.started = QDateTime::currentDateTime();
    // The total time on the sheet counts from construction, not from Start.
    clock_.start();
}

Result<void> TContactSheet::Start()
{
    // The sheet's own folder must be there, as an image's must.
    if (!QFileInfo(folder_).isDir() || !QDir(folder_).mkpath(filesName_))
        return Result<void>::Failed(QStringLiteral("Cannot make the folder \"%1\" for the contact sheet's previews!")
                                        .arg(QDir(folder_).filePath(filesName_)));
    // Writes a sheet without cards at once, so a path that cannot be written is reported before
    // the first page is added. A preview folder that already exists is accepted.
    return Write(SheetState::Running, QString());
}

Result<void> TContactSheet::AddPicture(int line, const QImage& picture)
{
    // Creates the entry for this line or reuses it, so a second picture of the same line replaces
    // the size. The size is set before encoding: when the preview fails, AddPage still knows that
    // there was a picture.
    SheetCard& card = pictures_[line];
    card.pixels = picture.size();
    const QString name = QStringLiteral("line-%1.jpg").arg(line);
    QByteArray jpeg;
    try {
        // The encoder reports failure by an exception; it is turned into a Result here, as callers
        // expect from the other methods.
        jpeg = EncodeJpeg(MakePreview(picture));
    } catch (const CaptureError& failure) {
        return Result<void>::Failed(
            QStringLiteral("Cannot make the preview of line %1: %2").arg(line).arg(failure.text()));
    }
    if (Result<void> written = WriteWhole(QDir(folder_).filePath(filesName_ + u'/' + name), jpeg,
                                          QStringLiteral("preview"));
        !written)
        return written;
    // Set only after the file is written, so a first preview that fails leaves the card with "no
    // picture" and not with a broken image.
    card.previewFile = name;
    return {};
}

void TContactSheet::AddPage(const PageReport& report)
{
    SheetCard card;
    // The entry is moved out and erased, so pictures_ holds only pages still waiting for their
    // report. A page that never got a picture starts from an empty card.
    if (const auto picture = pictures_.find(report.line); picture != pictures_.end()) {
        card = std::move(picture->second);
        pictures_.erase(picture);
    }
    card.report = report;
    // Without a picture from this run, a file left under the same name by an earlier one would
    // pass as this page's image.
    if (report.outcome != PageOutcome::Unusable && !card.pixels.isEmpty()) {
        const QFileInfo image(report.imageFile);
        if (image.isFile())
            card.bytes = image.size();
    }
    // A second report for the same line replaces the first card, so the totals count each line
    // once.
    contents_.cards[report.line] = std::move(card);
}

// stoppedBy appears only in the Stopped state. The HTML is built from all cards at every call, so
// the cost of a call grows with the number of finished pages.
Result<void> TContactSheet::Write(SheetState state, const QString& stoppedBy)
{
    contents_.state = state;
    contents_.stoppedBy = stoppedBy;
    contents_.elapsedMs = clock_.elapsed();
    return WriteWhole(path_, ContactSheetHtml(contents_, folder_, filesName_).toUtf8(),
                      QStringLiteral("contact sheet"));
}
