#pragma once

// The front ends ask the same question as the core's virtual screen does
// (is a display there that someone can see?), so they share its one answer:
// GraphicalDisplayReachable().
#include "base/display.h"
