#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files the tests read and write themselves.

// The whole file; empty when it cannot be read.
QByteArray ReadAll(const QString& file);

// Replaces the file's content by text; false when that fails.
bool WriteText(const QString& path, const QByteArray& text);

// Every entry of the folder (hidden and special ones too), sorted by name.
QStringList FolderEntries(const QString& folder);
