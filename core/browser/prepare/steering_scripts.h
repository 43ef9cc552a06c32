#pragma once

#include <QString>

// The scripts the preparation of a page runs in it, each an expression for
// Runtime.evaluate with its values written in as JavaScript literals (never
// pasted in as code).

// A JavaScript string literal of text.
QString JavaScriptString(const QString& text);

// Evaluates to an empty string when the engine reads selectors as a selector
// list, else to its reason.
QString SelectorCheckExpression(const QString& selectors);

// Adds the style sheet to the document it runs in and to every open shadow
// root in it.
QString StyleSheetExpression(const QString& styleSheet);

// A promise of true once an element matching selectors is visible (a
// non-empty box, neither visibility:hidden nor display:none), or of false
// after limitMs (0: no limit of its own).
QString WaitForExpression(const QString& selectors, int limitMs);
