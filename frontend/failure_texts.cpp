#include "frontend/failure_texts.h"

#include <new>

#include "base/capture_error.h"

QString OutOfMemoryText()
{
    return QStringLiteral("Out of memory");
}

QString ExceptionText(const std::exception& error)
{
    if (const auto* capture = dynamic_cast<const CaptureError*>(&error))
        return capture->text();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return OutOfMemoryText();
    return QString::fromLocal8Bit(error.what());
}

QString SizeCheckBoxText()
{
    return QStringLiteral("Unable to determine Page width and height! Please try to use option \"Current Screen "
                          "Resolution\" or set width and height manually.");
}
