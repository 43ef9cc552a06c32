#include "pixcli_main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <variant>

#include "browser/engine/chromium_process.h"
#include "browser/engine/engine_head_start.h"
#include "browser/engine/engine_settings.h"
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

// A page or a list on an engine of our own, not a remote one.
bool NeedsOwnEngine(const CommandLineReading& reading)
{
    if (const auto* page = std::get_if<ReadJob>(&reading))
        return !page->remoteEngine;
    if (const auto* list = std::get_if<ReadList>(&reading))
        return !list->remoteEngine;
    return false;
}

// The folder of the program's file, as QCoreApplication::applicationDirPath
// gives it on Linux, while there is no application object yet.
QString ProgramFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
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
    // Read before Qt's application object, so that a run that needs an
    // engine of its own starts it now and the engine's start overlaps Qt's.
    // Reading needs nothing of the application: the program's folder is
    // found as Qt finds it.
    const QString imageFolder = DefaultImageFolder(ProgramFolder());
    const CommandLineReading reading = ReadCommandLine(arguments, QLocale::system(), imageFolder);
    EngineHeadStart headStart;
    // A page's engine serves its run alone; a list's serves its pages, each
    // in a context of its own.
    if (NeedsOwnEngine(reading))
        headStart.Start(ChromiumProcess::DefaultCandidates(), std::holds_alternative<ReadJob>(reading)
                                                                  ? SoleEngineLaunchFlags(TEngineSettings())
                                                                  : EngineLaunchFlags(TEngineSettings()));
    // An engine not taken is ended with the others, before the program leaves.
    const auto leave = [&headStart](int code) {
        headStart.Drop();
        return LeaveRun(code);
    };

    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixcli"));
    // Failure boxes carry the application's title, which is empty.
    QApplication::setApplicationDisplayName(QString());

    if (std::holds_alternative<ShowUsage>(reading)) {
        ShowMessage(MessageKind::Information, UsageText());
        return leave(kExitUnusableCommandLine);
    }
    if (const auto* failed = std::get_if<FailedCheck>(&reading)) {
        // No box ever in list mode.
        if (failed->forList)
            WriteErrorLine(failed->message);
        else
            ShowMessage(MessageKind::Error, failed->message);
        return leave(kExitUnusableCommandLine);
    }
    if (const auto* list = std::get_if<ReadList>(&reading))
        return leave(RunList(arguments, *list, imageFolder));
    const ReadJob& page = std::get<ReadJob>(reading);
    if (const QString note = QualityNote(page.job); !note.isEmpty())
        WriteErrorLine(note);
    return leave(RunPage(page));
}
