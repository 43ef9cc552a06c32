/*
 * Builds a prefixed line and writes it to standard error in the local encoding.
 */
#include "terminal_line.h"

#include <cstdio>

QString ErrorLine(const QString& text)
{
    QString line = QStringLiteral("Pixcli: ") + text;
    // The pair goes first, so that CRLF becomes one blank, not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    return line + u'\n';
}

void WriteErrorLine(const QString& text)
{
    std::fputs(ErrorLine(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
