#pragma once

#include <QString>

#include "frontend/message_kind.h"

class QWidget;

// The window's own messages: a modal dialog owned by the window with one OK
// button, captioned "Information", "Warning" or "Error" with the matching
// icon. Errors that leave a handler go to ShowApplicationError instead.
void ShowMessageDialog(QWidget* owner, MessageKind kind, const QString& text);
