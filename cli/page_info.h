#pragma once

#include <QByteArray>
#include <QString>

// What a run learned of its page beside the picture, for scripts: the
// page's title, its address after redirects and the top document's HTTP
// status (0: none, as for a file).
struct PageInfo {
    QString title;
    QString finalAddress;
    int status = 0;

    bool operator==(const PageInfo&) const = default;
};

// A text as a JSON string, or null when it is empty.
QString JsonTextOrNull(const QString& text);

// The fields that end a page's JSON line and its info file, each after a
// comma: title, final_address, status (an empty one null).
QString PageInfoFields(const PageInfo& info);

// The info file of a single run: one JSON object with address, image,
// outcome ("captured", "incomplete" or "failed"), error, then the fields
// above, and a line feed.
QByteArray PageInfoFile(const QString& address, const QString& image, const QString& outcome, const QString& error,
                        const PageInfo& info);
