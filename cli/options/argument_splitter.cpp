/*
 * Turns a line into arguments and back, with double quotes as the one way to keep blanks inside an
 * argument; there is no escape character.
 */
#include "options/argument_splitter.h"

QStringList SplitArguments(QStringView line)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            // Set by the quote itself, so that "" yields an empty argument. Without it
            // JoinArguments could not write an empty one that survives the way back.
            inArgument = true;
        } else if (!quoted && c.unicode() <= u' ') {
            if (inArgument)
                arguments << std::exchange(current, QString());
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

std::optional<QString> JoinArguments(const QStringList& arguments)
{
    QStringList written;
    for (const QString& argument : arguments) {
        bool needsQuotes = argument.isEmpty();
        for (const QChar c : argument) {
            if (c == u'"' || c == u'\n' || c == u'\r')
                return std::nullopt;
            if (c.unicode() <= u' ')
                needsQuotes = true;
        }
        written << (needsQuotes ? u'"' + argument + u'"' : argument);
    }
    return written.join(u' ');
}
