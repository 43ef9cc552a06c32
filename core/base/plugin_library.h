#pragma once

#include "base/result.h"

#include <QString>

// Printing (CUPS) and the network client pull in dozens of shared libraries
// that most runs never use; they live in plugins installed with the programs
// and are loaded on first use, so that only a run which prints or speaks to a
// remote engine pays for loading them.
//
// The named symbol of the plugin `library` (a file name such as
// "libpixprint.so"), from the plugin folder found relative to the running
// program, or why it cannot be loaded. A plugin
// stays loaded until the process ends: its code may still run from the event
// loop's queue after its last object is gone.
Result<void*> PluginSymbol(const QString& library, const char* symbol);

// The folder the programs load their plugins from.
QString PluginFolder();
