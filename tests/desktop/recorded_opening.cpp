/*
 * Redirects what the desktop opens to a recording viewer by changing the process environment, and
 * puts the old environment back at the end. The constructor changes just the variables whose value
 * differs from what the viewer wants and keeps their former values in saved_. NextOpened and
 * NothingOpenedFor both go by whether the record file exists.
 */
#include "desktop/recorded_opening.h"

#include <QFile>
#include <QProcessEnvironment>

#include "support/files.h"
#include "support/wait_until.h"

RecordedOpening::RecordedOpening(const QStringList& mimeTypes) : viewer_(dir_.path(), mimeTypes)
{
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment wanted = viewer_.Apply(now, now.value(QStringLiteral("DISPLAY")));
    QStringList names = now.keys() + wanted.keys();
    names.removeDuplicates();
    for (const QString& name : names) {
        // value() gives an empty string for an unset variable as well as for an empty one, so
        // contains() is compared too.
        if (now.contains(name) == wanted.contains(name) && now.value(name) == wanted.value(name))
            continue;
        const QByteArray key = name.toLocal8Bit();
        // nullopt marks a variable that was not set, which the destructor unsets again instead of
        // leaving it empty.
        saved_.append({key, now.contains(name) ? std::optional(qgetenv(key.constData())) : std::nullopt});
        if (wanted.contains(name))
            qputenv(key.constData(), wanted.value(name).toLocal8Bit());
        else
            qunsetenv(key.constData());
    }
}

RecordedOpening::~RecordedOpening()
{
    for (const auto& [key, value] : saved_) {
        if (value)
            qputenv(key.constData(), *value);
        else
            qunsetenv(key.constData());
    }
}

QStringList RecordedOpening::DefaultMimeTypes()
{
    return {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https"),
            QStringLiteral("x-scheme-handler/mailto"), QStringLiteral("application/vnd.ms-htmlhelp")};
}

QString RecordedOpening::NextOpened(int deadlineMs)
{
    const QString record = viewer_.RecordPath();
    if (!WaitUntil([&] { return QFile::exists(record); }, deadlineMs))
        return QString();
    const QString opened = QString::fromUtf8(ReadAll(record));
    // Without the removal the next call would find this record again and return the same address.
    QFile::remove(record);
    return opened;
}

bool RecordedOpening::NothingOpenedFor(int ms)
{
    RunEventLoopFor(ms);
    return !QFile::exists(viewer_.RecordPath());
}
