#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The popup texts of a help file's topic file ("CSHelp.txt"): each entry
// begins with a line ".topic <number>" and holds the lines up to the next
// one. Lines of one paragraph are joined with a blank; an empty line
// separates paragraphs. Entries named by a symbol instead of a number, and
// lines before the first entry, are not read.
QMap<int, QString> ParsePopupTopics(const QByteArray& topicFile);
