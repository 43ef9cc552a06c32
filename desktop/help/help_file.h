#pragma once

#include <QString>

// The help file of a program: its full path with the extension replaced by
// ".chm" (added when it has none), so the help file lies beside it.
QString HelpFileBesideProgram(const QString& programPath);

// Where the program finds its help: beside itself when the file is there,
// else in the data folder of the installation it belongs to (the same name
// in <prefix>/share/pixelpress when the program is <prefix>/bin/Pixelpress),
// else the path beside the program, which then does not exist.
QString FindHelpFile(const QString& programPath);
