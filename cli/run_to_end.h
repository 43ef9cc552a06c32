#pragma once

#include <QApplication>
#include <QObject>

#include "frontend/application.h"
#include "termination_signals.h"

// Runs a single page or a list on the event loop until it ends, and gives its
// exit code. A termination signal ends it by EndBySignal; an error that leaves
// an event handler, which cannot tell whose it is, goes to HandlerFailed.
// start may end the run already.
template <typename Run, typename Start>
int RunToEnd(Run& run, Start&& start)
{
    TTerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TTerminationSignals::Arrived, &run, &Run::EndBySignal);
    SetApplicationErrorPresenter([&run](const QString& text) { run.HandlerFailed(text); });
    start();
    if (!run.Ended())
        QApplication::exec();
    SetApplicationErrorPresenter({});
    return run.ExitCode();
}
