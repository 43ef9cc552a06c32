#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One entry of a help book's table of contents: its title, the page it
// shows (a path inside the help file, maybe with "#anchor"), and the entries
// beneath it.
struct ContentsEntry {
    QString name;
    QString local;
    std::vector<ContentsEntry> children;
};

// Reads a table of contents in the sitemap form of HTML Help (a ".hhc"
// file): nested <UL> lists of <OBJECT type="text/sitemap"> with the
// parameters "Name" and "Local". Anything else in the file is passed over.
std::vector<ContentsEntry> ParseContentsFile(const QByteArray& sitemap);
