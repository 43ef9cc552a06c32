/*
 * Answers a lone --help, -h or --version with text that ends in a line feed; any other argument
 * list yields nullopt.
 */
#include "conventional_arguments.h"

#include "usage_text.h"
#include "base/version.h"

std::optional<QString> ConventionalAnswer(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& only = arguments.front();
    // UsageText separates its lines with CRLF and ends without one, hence the replacement and the
    // added feed.
    if (only == u"--help" || only == u"-h")
        return UsageText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n';
    if (only == u"--version")
        return QStringLiteral("Pixcli " PIX_VERSION_STRING "\n");
    return std::nullopt;
}
