#pragma once

#include <QString>

// Asks the desktop to open the file with its default program. A relative
// path counts from the current folder. Reports nothing, also when no program
// takes the file.
void OpenImageFile(const QString& path);

// The desktop program's success message: "Site <address> was successfully
// saved as <imageFile>."
QString SuccessMessageText(const QString& address, const QString& imageFile);
