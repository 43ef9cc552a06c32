#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include "list_shard.h"

// The most pages a list runs at once.
inline constexpr int kMostPagesAtOnce = 64;

// A list run's own options, read from the command line by the rules of every
// option: "/l" the list (a file, or "-" for standard input), "/j" the number
// of pages at once (the number of cores when absent), "/shard" the share of
// the list this run takes, "/report" the contact sheet to write, "/failed"
// the list of failed lines to write.
struct ListOptions {
    QString list;
    int pagesAtOnce = 1;
    std::optional<ListShard> shard;
    QString reportFile;  // empty: no contact sheet
    QString failedFile;  // empty: no list of failed lines
    // The command line's page defaults, as text to append to a failed line.
    QString foldedDefaults;
};

// The reason a list run's own options are unusable.
struct ListOptionsFailed {
    QString message;
};

// Nothing when the command line asks for no list (no "/l", or an empty one):
// a run of one page, as ever.
std::optional<std::variant<ListOptions, ListOptionsFailed>> ReadListOptions(const QStringList& arguments);
