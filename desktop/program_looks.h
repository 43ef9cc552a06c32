#pragma once

// What every window of the program shares, set once after the application
// object is made: the program's icon (for its dialogs and boxes too) and one
// font family, the one "MS Sans Serif" is mapped to, at the desktop's size
// (the main window and the about box set their specified size themselves).
void SetUpProgramLooks();
