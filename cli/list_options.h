#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The most pages a list runs at once.
inline constexpr int kMostPagesAtOnce = 64;

// A list run's own options, read from the command line by the rules of every
// option: "/l" the list (a file, or "-" for standard input), "/j" the number
// of pages at once (the number of cores when absent).
struct ListOptions {
    QString list;
    int pagesAtOnce = 1;
};

// The reason a list run's own options are unusable.
struct ListOptionsFailed {
    QString message;
};

// Nothing when the command line asks for no list (no "/l", or an empty one):
// a run of one page, as ever.
std::optional<std::variant<ListOptions, ListOptionsFailed>> ReadListOptions(const QStringList& arguments);
