/*
 * Filters Qt's messages by severity and hands the rest to the handler that was installed before.
 */
#include "qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

QtMessageHandler g_qtHandler = nullptr;

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (g_qtHandler != nullptr)
        g_qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void KeepQtChatterOffTheTerminal()
{
    // Call once: a second call would store the filter as its own predecessor, and it would call
    // itself endlessly.
    g_qtHandler = qInstallMessageHandler(FilterQtMessage);
}
