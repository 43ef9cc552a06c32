#pragma once

#include <QString>

#include <span>

// Phones and tablets as a page sees them, by the names of Playwright's device
// list: the viewport in CSS pixels, the device scale, the mobile flag, touch
// and the user agent go together.
struct DeviceProfile {
    const char* name;
    int width;
    int height;
    double scale;
    bool mobile;
    bool touch;
    const char* userAgent;
};

std::span<const DeviceProfile> DeviceTable();

// The device of this name (without regard to case), or none.
const DeviceProfile* FindDevice(const QString& name);

// The table as "/device=list" prints it: one device a line.
QString DeviceListText();
