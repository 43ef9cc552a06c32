#pragma once

#include <QString>

enum class MessageKind {
    Information,  // caption "Information": the usage text, success messages
    Warning,      // caption "Warning"
    Error,        // caption "Error": failed checks with their fixed texts
    Failure,      // no caption: failures carrying the platform's own text
};

QString MessageCaption(MessageKind kind);

// The text as a failure box shows it: a full stop is added when the last
// character sorts after the full stop (a letter or a digit, for instance).
QString FailureText(const QString& text);

// Shows a message the way Pixcli does. The caption and the text always go to
// the terminal (information to standard output, everything else to standard
// error), so an unattended run leaves a trace; a modal box with one OK button
// follows only when a graphical display is reachable, so that without one
// nothing waits for a click.
void ShowMessage(MessageKind kind, const QString& text);
