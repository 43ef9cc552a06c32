#pragma once

#include <QString>

#include "frontend/message_kind.h"

// Shows a message the way Pixcli does. The caption and the text always go to
// the terminal (information to standard output, everything else to standard
// error), so an unattended run leaves a trace; a modal box with one OK button
// follows only when a graphical display is reachable, so that without one
// nothing waits for a click.
void ShowMessage(MessageKind kind, const QString& text);
