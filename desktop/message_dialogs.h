#pragma once

#include <QString>

class QWidget;

// The window's own messages: a modal dialog with one OK button, captioned
// "Information", "Warning" or "Error", with the matching icon.
enum class DialogKind { Information, Warning, Error };
void ShowMessageDialog(QWidget* owner, DialogKind kind, const QString& text);

// The application error box: every error that leaves a handler of the
// window ends here.
void ShowApplicationErrorBox(const QString& text);
