#pragma once

#include <QString>

// The address handed to the engine for a text typed by the user: a text with
// one of the schemes http, https, file, about or data is used as it stands;
// the name of an existing local file (absolute, or relative to the current
// folder) becomes its file:// address; anything else gets "http://" in front.
QString NavigationAddress(const QString& typed);

// Whether the address is a file: address of a local folder. The engine would
// show a folder as an empty page; it is refused as a missing page instead.
bool NamesLocalFolder(const QString& url);

// Why a local file cannot be loaded by an engine that runs elsewhere (named
// by engine): the file is not on that machine.
QString RemoteLocalFileText(const QString& url, const QString& engine);
