/*
 * Holds a fixed table of device profiles and gives it out whole, by name or as printable text. The
 * table is static, so the span and the pointers handed out stay valid while the program runs, and
 * callers must not free them.
 */
#include "browser/prepare/device_table.h"

#include <QStringList>

namespace {

// The pieces join as adjacent string literals, so the arguments must be literals too. The os
// argument carries the whole system part: "iPhone OS 14_2" for a phone, but "OS 12_2" for an iPad.
#define PIX_IOS_AGENT(device, os, version)                                                                             \
    "Mozilla/5.0 (" device "; CPU " os " like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/" version     \
    " Mobile/15E148 Safari/604.1"
// kind is "Mobile " for phones and empty for tablets. Its trailing blank belongs to it, so that
// "Safari" follows after exactly one blank in both cases.
#define PIX_ANDROID_AGENT(android, model, kind)                                                                        \
    "Mozilla/5.0 (Linux; Android " android "; " model ") AppleWebKit/537.36 (KHTML, like Gecko) "                      \
    "Chrome/131.0.0.0 " kind "Safari/537.36"

// The values follow the field order of DeviceProfile. Sizes are in CSS pixels: 390 wide at scale 3
// makes 1170 device pixels. Names must differ by more than case, or FindDevice would reach only
// the first.
const DeviceProfile kDevices[] = {
    {"iPhone 12", 390, 664, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 14_2", "14.0.3")},
    {"iPhone 13", 390, 664, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 15_0", "15.0")},
    {"iPhone 13 Mini", 375, 629, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 15_0", "15.0")},
    {"iPhone 14", 390, 664, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 16_0", "16.0")},
    {"iPhone 14 Pro Max", 430, 740, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 16_0", "16.0")},
    {"iPhone 15", 393, 659, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 17_0", "17.0")},
    {"iPhone 15 Plus", 430, 739, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 17_0", "17.0")},
    {"iPhone 15 Pro", 393, 659, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 17_0", "17.0")},
    {"iPhone 15 Pro Max", 430, 739, 3, true, true, PIX_IOS_AGENT("iPhone", "iPhone OS 17_0", "17.0")},
    {"iPad Mini", 768, 1024, 2, true, true, PIX_IOS_AGENT("iPad", "OS 12_2", "12.1")},
    {"iPad Pro 11", 834, 1194, 2, true, true, PIX_IOS_AGENT("iPad", "OS 12_2", "12.1")},
    {"iPad (gen 7)", 810, 1080, 2, true, true, PIX_IOS_AGENT("iPad", "OS 12_2", "12.1")},
    {"Pixel 5", 393, 727, 2.75, true, true, PIX_ANDROID_AGENT("11", "Pixel 5", "Mobile ")},
    {"Pixel 7", 412, 839, 2.625, true, true, PIX_ANDROID_AGENT("14", "Pixel 7", "Mobile ")},
    {"Galaxy S8", 360, 740, 3, true, true, PIX_ANDROID_AGENT("7.0", "SM-G950U", "Mobile ")},
    {"Galaxy S24", 360, 780, 3, true, true, PIX_ANDROID_AGENT("14", "SM-S921U", "Mobile ")},
    {"Galaxy Tab S4", 712, 1138, 2.25, true, true, PIX_ANDROID_AGENT("8.1.0", "SM-T837A", "")},
    {"Galaxy Tab S9", 640, 1024, 2.5, true, true, PIX_ANDROID_AGENT("14", "SM-X710", "")},
    {"Moto G4", 360, 640, 3, true, true, PIX_ANDROID_AGENT("7.0", "Moto G (4)", "Mobile ")},
};

#undef PIX_IOS_AGENT
#undef PIX_ANDROID_AGENT

}  // namespace

std::span<const DeviceProfile> DeviceTable()
{
    return kDevices;
}

// The whole name must match: "iphone 13" finds "iPhone 13" but never "iPhone 13 Mini". Callers
// must check for null.
const DeviceProfile* FindDevice(const QString& name)
{
    for (const DeviceProfile& device : kDevices)
        if (name.compare(QLatin1String(device.name), Qt::CaseInsensitive) == 0)
            return &device;
    return nullptr;
}

QString DeviceListText()
{
    QString text;
    // Tabs separate the fields, as in "iPhone 12", "390x664", "scale 3" and the agent. The arg
    // calls run one after another, so a table text holding "%" and a digit would be taken for a
    // marker by a later call.
    for (const DeviceProfile& device : kDevices)
        text += QStringLiteral("%1\t%2x%3\tscale %4\t%5\n")
                    .arg(QLatin1String(device.name))
                    .arg(device.width)
                    .arg(device.height)
                    .arg(device.scale)
                    .arg(QLatin1String(device.userAgent));
    return text;
}
