/*
 * Lays out a small XDG configuration under the given root, made of a script, a desktop entry that
 * starts it and a mimeapps.list that names this entry as the default program. The constructor does
 * all the writing and keeps the outcome in ready_. Apply() writes nothing and only points a copy
 * of an environment at those folders, so its result is of use once IsReady() holds.
 */
#include "support/recording_viewer.h"

#include <QDir>
#include <QFile>

#include "support/files.h"

RecordingViewer::RecordingViewer(const QString& root, const QStringList& mimeTypes) : root_(root)
{
    const QByteArray record = RecordPath().toUtf8();
    QByteArray defaults = "[Default Applications]\n";
    // One line for each type: "image/png" becomes "image/png=pixtest-viewer.desktop". The name
    // after the equals sign must stay that of the desktop file written below.
    for (const QString& type : mimeTypes)
        defaults += type.toUtf8() + "=pixtest-viewer.desktop\n";
    // The chain stops at the first step that fails and then leaves ready_ false. The folders come
    // before the files in them, and the script must exist before it can be made executable.
    const QString viewer = root_ + QStringLiteral("/viewer.sh");
    // Written whole and renamed, so a test never reads half a path.
    ready_ = QDir().mkpath(root_ + QStringLiteral("/data/applications"))
             && QDir().mkpath(root_ + QStringLiteral("/config"))
             && WriteText(viewer, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + ".part\"\nmv \"" + record
                                      + ".part\" \"" + record + "\"\n")
             && QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
             && WriteText(root_ + QStringLiteral("/data/applications/pixtest-viewer.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Pixtest Viewer\nExec=" + viewer.toUtf8()
                              + " %u\nMimeType=" + mimeTypes.join(u';').toUtf8() + ";\n")
             && WriteText(root_ + QStringLiteral("/config/mimeapps.list"), defaults);
}

QProcessEnvironment RecordingViewer::Apply(QProcessEnvironment environment, const QString& display) const
{
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root_ + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root_ + QStringLiteral("/data"));
    // The system folders stay for the MIME database; our configuration comes first.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root_ + QStringLiteral("/data:/usr/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root_ + QStringLiteral("/config"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    // xdg-open looks at variables such as these to choose a desktop's own opener or a browser,
    // which could lead past the mimeapps.list written here.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "BROWSER"})
        environment.remove(QString::fromLatin1(variable));
    return environment;
}
