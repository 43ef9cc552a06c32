#pragma once

#include <QString>

// The address handed to the engine for a text typed by the user: a text with
// one of the schemes http, https, file, about or data is used as it stands;
// the name of an existing local file (absolute, or relative to the current
// folder) becomes its file:// address; anything else gets "http://" in front.
QString NavigationAddress(const QString& typed);
