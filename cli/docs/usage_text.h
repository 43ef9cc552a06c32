#pragma once

#include <QString>

// What Pixcli shows when it is started without any argument: its lines joined
// by carriage return and line feed, with none after the last.
QString UsageText();
