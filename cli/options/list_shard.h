#pragma once

#include <QString>

#include <optional>

// One worker's share of a list that N workers run side by side without
// talking to each other: share K of N takes the lines whose number, counted
// from 1 with blank lines counted, leaves remainder K-1 when divided by N.
// Workers 1 to N given the same list capture every page exactly once.
struct ListShard {
    int share = 1;  // K, from 1 to count
    int count = 1;  // N

    bool Takes(int lineNumber) const { return (lineNumber - 1) % count == share - 1; }
    bool operator==(const ListShard&) const = default;
};

// "K/N" in decimal digits with 1 <= K <= N; nothing for any other text.
std::optional<ListShard> ParseListShard(const QString& text);
