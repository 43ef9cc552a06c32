#pragma once

// Pixcli runs unattended, often where no desktop exists. Call before the
// application object is created: uses the desktop's display when the
// environment names one and it answers, Qt's offscreen platform otherwise. A
// platform chosen explicitly (QT_QPA_PLATFORM) is left as it is.
void ChooseQtPlatform();
