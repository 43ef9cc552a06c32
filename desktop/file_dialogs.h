#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// A filter in the form "Description|patterns|Description|patterns", patterns
// separated by ";", as Qt's name filters: "Description (pattern pattern)".
// "*.*" becomes "*", which on Linux also matches names without a dot.
QStringList NameFilters(const QString& filter);

// The window's two file dialogs, made once and reused. Qt's own dialogs, the
// same on every desktop.
//   save: the image formats, "JPEG" first, default extension "jpg", asks
//         before overwriting; its title is set before every use.
//   open: "Open HTML File", HTML files or all files; the file must exist.
QFileDialog* MakeSaveDialog(QWidget* owner);
QFileDialog* MakeOpenDialog(QWidget* owner);

// Opens a dialog made above, modal, at a size that shows its columns. When it
// closes, every completion list it opened goes with it and the focus goes
// back to the control that had it. True when the user chose a file (the
// first of selectedFiles()).
bool RunFileDialog(QFileDialog& dialog);

// Selects the name filter whose pattern names the extension of fileName
// (letter case aside), else the first one.
void SelectFilterFor(QFileDialog& dialog, const QString& fileName);
