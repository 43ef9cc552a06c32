#pragma once

#include <QString>

// The folder of image names derived from the address: "My Web Images" beside
// the program (in programFolder) when that folder is there or can be made
// there. An installed program cannot make it beside itself, and must not:
// then it is "My Web Images" in the user's pictures folder (the XDG pictures
// folder of user-dirs.dirs, else ~/Pictures). Nothing is created here.
QString DefaultImageFolder(const QString& programFolder);

// "My Web Images" inside the folder.
QString ImageFolderIn(const QString& folder);
