#pragma once

#include <QString>

// The checks of what a page is to see of the engine (the user agent and the
// languages of a PageRequest). The texts come from outside (a dialog, a
// settings file, a command line): one that fails its check is never handed
// to the engine.

// What is wrong with each text, for the user; empty when it is usable.
QString UserAgentProblem(const QString& userAgent);
QString LanguagesProblem(const QString& languages);

// The text when it passes its check, else an empty one.
QString UsableUserAgent(const QString& userAgent);
QString UsableLanguages(const QString& languages);

// The language tags as one list without blanks ("de-CH,en").
QString AcceptLanguageList(const QString& languages);
