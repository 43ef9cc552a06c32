#include "browser/engine/renderer_end.h"

#include <QStringList>

namespace {

QString OutOfMemoryText()
{
    return QStringLiteral("The page's renderer ran out of memory");
}

QString KilledText()
{
    return QStringLiteral("The page's renderer was killed (out of memory?)");
}

QString CrashedText()
{
    return QStringLiteral("The page's renderer crashed (out of memory?)");
}

// The line the engine's page process writes as its script heap reaches its
// limit ("V8 javascript OOM (Reached heap limit).").
bool SaysOutOfMemory(const QByteArray& output)
{
    return output.contains("V8 javascript OOM");
}

}  // namespace

QString RendererEndText(const QString& status, const QByteArray& output)
{
    if (status == QLatin1String("oom") || status == QLatin1String("oom killed") || SaysOutOfMemory(output))
        return OutOfMemoryText();
    if (status == QLatin1String("killed"))
        return KilledText();
    return CrashedText();
}

bool IsRendererEndText(const QString& text)
{
    return text == OutOfMemoryText() || text == KilledText() || text == CrashedText();
}
