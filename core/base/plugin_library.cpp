/*
 * Turns a plugin's file name into a path beside the running program, loads it and looks up symbols
 * in it. One mutex guards a map of handles that lives as long as the process, so a library loaded
 * once goes straight to dlsym on later calls.
 */
#include "base/plugin_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <map>
#include <mutex>

QString PluginFolder()
{
    // The program's own file, not its name in argv: a link to it elsewhere
    // still finds the plugins installed with it.
    const QFileInfo program(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return QDir::cleanPath(program.dir().filePath(QStringLiteral(PIX_PLUGIN_DIR_FROM_PROGRAM)));
}

Result<void*> PluginSymbol(const QString& library, const char* symbol)
{
    static std::mutex guard;
    static std::map<QString, void*> loaded;
    const std::lock_guard lock(guard);
    // A new name gets a null entry here; a failed load erases it, so the next call tries again.
    void*& handle = loaded[library];
    const QString path = PluginFolder() + u'/' + library;
    if (!handle) {
        // RTLD_NOW makes unresolved functions fail here, with a message, rather than when first
        // called.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            loaded.erase(library);
            return Result<void*>::Failed(
                QStringLiteral("the plugin %1 cannot be loaded: %2")
                    .arg(path, error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error")));
        }
    }
    void* const found = dlsym(handle, symbol);
    if (!found)
        return Result<void*>::Failed(QStringLiteral("the plugin %1 has no %2").arg(path, QString::fromLatin1(symbol)));
    return found;
}
