#include "pixcli_main.h"

#include <QStringList>

#include <cstdio>

#include "conventional_arguments.h"
#include "exit_code.h"
#include "list_options.h"
#include "list_run.h"
#include "frontend/application.h"
#include "pixcli_form.h"
#include "qt_messages.h"
#include "qt_platform.h"
#include "run_host.h"
#include "termination_signals.h"
#include "terminal_line.h"

namespace {

// A list of pages: no box ever, a report line per page.
int RunList(QStringList arguments, const std::variant<ListOptions, ListOptionsFailed>& options)
{
    if (const auto* failed = std::get_if<ListOptionsFailed>(&options)) {
        WriteErrorLine(failed->message);
        return kExitUnusableCommandLine;
    }
    TListRun list(std::move(arguments), std::get<ListOptions>(options));
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::Arrived, &list, &TListRun::EndBySignal);
    SetApplicationErrorPresenter([&list](const QString& text) { list.HandlerFailed(text); });
    list.Start();
    if (!list.Ended())
        QApplication::exec();
    SetApplicationErrorPresenter({});
    return list.ExitCode();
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
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    ChooseQtPlatform();
    KeepQtChatterOffTheTerminal();
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixcli"));
    // Failure boxes carry the application's title, which is empty.
    QApplication::setApplicationDisplayName(QString());

    if (const auto list = ReadListOptions(arguments))
        return RunList(std::move(arguments), *list);

    TProcessRunHost host;
    TPixcliForm form(std::move(arguments), host);
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::Arrived, &form, &TPixcliForm::EndBySignal);
    // Every failure ends the run, also one that leaves a handler.
    SetApplicationErrorPresenter([&form](const QString& text) { form.ShowFailure(text); });
    form.FormCreate();
    if (!form.Ended())
        QApplication::exec();
    SetApplicationErrorPresenter({});
    return form.ExitCode();
}
