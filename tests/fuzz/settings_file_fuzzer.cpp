// The settings file as a user may leave it: edited by hand, cut off, or
// filled with anything at all. Whatever it holds, reading never crashes, a
// write of the window's values succeeds, and reading them back gives exactly
// what was written.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "base/capture_error.h"
#include "settings/registry.h"

namespace {

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Norvalen\\Pixelpress");

const QString& Path()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("Pixelpress.reg"));
    return path;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(Path());
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString names[] = {"WindowTop", "url1", "url2", "OpenImage", "x", ""};
    {
        TRegistry registry(Path(), kKey);
        if (registry.OpenKey(false)) {
            for (const QString& name : names) {
                try {
                    registry.ReadInteger(name);
                } catch (const CaptureError&) {
                }
                try {
                    registry.ReadString(name);
                } catch (const CaptureError&) {
                }
            }
        }
    }
    const QString address = QStringLiteral("http://a/\"b\"\\c\nd");
    {
        TRegistry registry(Path(), kKey);
        Check(registry.OpenKey(true));
        registry.WriteInteger("WindowTop", -7);
        registry.WriteString("url1", address);
        registry.WriteInteger("OpenImage", 1);
        registry.CloseKey();
    }
    TRegistry registry(Path(), kKey);
    Check(registry.OpenKey(false));
    Check(registry.ReadInteger("WindowTop") == -7);
    Check(registry.ReadString("url1") == address);
    Check(registry.ReadInteger("openimage") == 1);
    return 0;
}
