#pragma once

#include <QString>

#include "settings/settings_store.h"

// Every stored choice of the controls in one line, so that a test compares
// the whole state at once and a change it did not expect shows by name:
// "pos=30,20 open=1 size=custom 800x600 crop=1/500 thumb=1 rule=height
//  tw=150 th=120 urls=http://a/|http://b/ save=1 print=1 clip=1 cropthumb=1/90"
QString DescribeSettings(const TSettingsControls& controls);
