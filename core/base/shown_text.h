#pragma once

#include <QString>

// What a message may quote of what a user or a page gave.

// The longest text of a page's or a user's (a script's message, a selector
// list) that a message quotes whole; a longer one is cut, with "…".
inline constexpr int kLongestQuote = 300;
QString QuoteCut(const QString& text);

// The text with every address in it shown as browsers show it: without the
// user and the password before the host ("http://user:pw@host/" becomes
// "http://host/").
QString WithoutCredentials(const QString& text);
