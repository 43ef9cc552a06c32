#pragma once

#include <QString>

// The answer to "--help" and "-h": how to call Pixcli, every option of the
// option table by group with its one-line help, the exit codes and three
// examples; lines end with a line feed.
QString HelpPage();
