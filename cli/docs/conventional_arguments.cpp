/*
 * Answers a lone --help, -h, /device=list or --version, matched in exact letter case, with the
 * whole text to print; any other argument list yields nullopt.
 */
#include "docs/conventional_arguments.h"

#include "base/version.h"
#include "browser/prepare/device_table.h"
#include "docs/help_page.h"

std::optional<QString> ConventionalAnswer(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& only = arguments.front();
    if (only == u"--help" || only == u"-h")
        return HelpPage();
    if (only == u"/device=list")
        return DeviceListText();
    if (only == u"--version")
        return QStringLiteral("Pixcli " PIX_VERSION_STRING "\n");
    return std::nullopt;
}
