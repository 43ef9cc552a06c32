#include "file_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QPointer>

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(u'(');
        if (bracket >= 0)
            description = description.left(bracket).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

namespace {

// Wide enough for the name, size, type and date columns of the file list.
constexpr QSize kDialogSize(760, 460);

QFileDialog* MakeDialog(QWidget* owner, const QString& title, const QString& filter)
{
    auto* dialog = new QFileDialog(owner, title);
    // Qt's own dialog: the same filters, titles and answers on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilters(NameFilters(filter));
    dialog->resize(kDialogSize);
    // Qt's list of files keeps fixed column widths that cut sizes and dates
    // ("431…KiB"): the name takes what the others leave.
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

}  // namespace

QFileDialog* MakeSaveDialog(QWidget* owner)
{
    QFileDialog* dialog = MakeDialog(owner, QStringLiteral("Save Image"),
                                     QStringLiteral("JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png|GIF (*.gif)|*.gif|"
                                                    "Windows Bitmap (*.bmp)|*.bmp|Windows Metafile (*.wmf)|*.wmf"));
    dialog->setObjectName(QStringLiteral("SaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("jpg"));
    return dialog;
}

QFileDialog* MakeOpenDialog(QWidget* owner)
{
    QFileDialog* dialog = MakeDialog(owner, QStringLiteral("Open HTML File"),
                                     QStringLiteral("HTML Files (*.htm; *.html)|*.htm;*.html|All Files (*.*)|*.*"));
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

bool RunFileDialog(QFileDialog& dialog)
{
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const int result = dialog.exec();
    // A completion list is a window of its own, shown for the name box; left
    // open, it would stay over the main window and take its next key.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup() && completer->popup()->isVisible())
            completer->popup()->hide();
    if (focused && focused->isVisible()) {
        focused->activateWindow();
        focused->setFocus(Qt::OtherFocusReason);
    }
    return result == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}

void SelectFilterFor(QFileDialog& dialog, const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    const QStringList filters = dialog.nameFilters();
    for (const QString& filter : filters) {
        // "PNG (*.png)": the patterns between the brackets.
        const qsizetype open = filter.lastIndexOf(u'(');
        if (open < 0 || !filter.endsWith(u')'))
            continue;
        const QStringList patterns = filter.sliced(open + 1, filter.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
        for (const QString& pattern : patterns) {
            if (!suffix.isEmpty() && pattern.startsWith(QLatin1String("*."))
                && pattern.mid(2).compare(suffix, Qt::CaseInsensitive) == 0) {
                dialog.selectNameFilter(filter);
                return;
            }
        }
    }
    dialog.selectNameFilter(filters.value(0));
}
