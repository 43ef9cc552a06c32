#include "pixcli_main.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <variant>

#include "command_line_reader.h"
#include "display.h"
#include "exit_code.h"
#include "message_box.h"
#include "usage_text.h"

int PixcliMain(int argc, char* argv[])
{
    // The arguments are taken as the shell split them, before Qt sees them:
    // Qt would otherwise take words such as "-style" (and the one after it)
    // for itself. Qt gets the program's name alone.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    ChooseQtPlatform();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixcli"));

    const CommandLineReading reading =
        ReadCommandLine(arguments, QLocale::system(), QCoreApplication::applicationDirPath());
    if (std::holds_alternative<ShowUsage>(reading)) {
        ShowMessage(MessageKind::Information, UsageText());
        return kExitUnusableCommandLine;
    }
    if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
        ShowMessage(MessageKind::Error, failed->message);
        return kExitUnusableCommandLine;
    }
    CreateImageFolder(std::get<ReadJob>(reading));

    // Stand-in until the run (renderer and output stage) lands.
    std::fputs("Pixcli: capturing is not built yet\n", stderr);
    return kExitRunFailed;
}
