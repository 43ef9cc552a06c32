#pragma once

#include <QString>

// The kinds of the programs' own message boxes, each with one OK button.
enum class MessageKind {
    Information,  // caption "Information": the usage text, success messages
    Warning,  // caption "Warning"
    Error,  // caption "Error": failed checks with their fixed texts
    Failure,  // the application's error box: an error that left a handler
};

// The caption of a box of this kind; empty for Failure, whose box carries the
// application's title instead.
QString MessageCaption(MessageKind kind);

// The text as the application's error box shows it: a full stop is added when
// the text is not empty and its last character sorts after the full stop (a
// letter or a digit, for instance), so texts ending in "!", ")" or "." get none.
QString FailureText(const QString& text);
