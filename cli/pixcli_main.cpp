#include "pixcli_main.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <variant>

#include "browser/engine/engine_source.h"
#include "options/command_line_reader.h"
#include "docs/conventional_arguments.h"
#include "options/default_image_folder.h"
#include "options/quality_note.h"
#include "exit_code.h"
#include "frontend/application.h"
#include "list/list_run.h"
#include "message_box.h"
#include "pixcli_form.h"
#include "qt_messages.h"
#include "qt_platform.h"
#include "run_exit.h"
#include "run_host.h"
#include "run_to_end.h"
#include "terminal_line.h"
#include "termination_signals.h"
#include "docs/usage_text.h"

namespace {

// One page: boxes where a display is, every message on the terminal too.
int RunPage(const ReadJob& read)
{
    TProcessRunHost host;
    TPixcliForm form(host);
    return RunToEnd(form, [&form, &read] {
        form.Start(read, read.remoteEngine ? EngineSource::Remote(*read.remoteEngine) : nullptr);
    });
}

// A list of pages: no box ever, a report line per page.
int RunList(const QStringList& arguments, const ReadList& read, const QString& imageFolder)
{
    TListRun list(arguments, read, imageFolder);
    return RunToEnd(list, [&list] { list.Start(); });
}

}  // namespace

int PixcliMain(int argc, char* argv[])
{
    // First of all: a signal that comes while the engine starts must find
    // its handler, to end the engine with the run.
    TTerminationSignals::Install();

    // The arguments are taken as the shell split them, before Qt sees them:
    // Qt would otherwise take words such as "-style" (and the one after it)
    // for itself. Qt gets the program's name alone.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Answered before anything of Qt starts: no display, no engine needed.
    if (const std::optional<QString> answer = ConventionalAnswer(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitCaptured : kExitRunFailed;
    }

    ChooseQtPlatform();
    KeepQtChatterOffTheTerminal();
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixcli"));
    // Failure boxes carry the application's title, which is empty.
    QApplication::setApplicationDisplayName(QString());

    const QString imageFolder = DefaultImageFolder(QCoreApplication::applicationDirPath());
    const CommandLineReading reading = ReadCommandLine(arguments, QLocale::system(), imageFolder);
    if (std::holds_alternative<ShowUsage>(reading)) {
        ShowMessage(MessageKind::Information, UsageText());
        return LeaveRun(kExitUnusableCommandLine);
    }
    if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
        // No box ever in list mode.
        if (failed->forList)
            WriteErrorLine(failed->message);
        else
            ShowMessage(MessageKind::Error, failed->message);
        return LeaveRun(kExitUnusableCommandLine);
    }
    if (const auto* list = std::get_if<ReadList>(&reading))
        return LeaveRun(RunList(arguments, *list, imageFolder));
    const ReadJob& page = std::get<ReadJob>(reading);
    if (const QString note = QualityNote(page.job); !note.isEmpty())
        WriteErrorLine(note);
    return LeaveRun(RunPage(page));
}
