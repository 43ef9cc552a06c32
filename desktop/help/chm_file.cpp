/*
 * Reads objects out of a compiled help file through chmlib. Open yields a ChmFile only once chmlib
 * has accepted the file, so Read and Paths use the handle without checking it. The handle moves
 * with the object and is closed once, by its last owner; a moved-from ChmFile holds none and must
 * not be read.
 */
#include "help/chm_file.h"

#include <QFile>

#include <chm_lib.h>

#include <limits>

void ChmFile::Closer::operator()(chmFile* file) const
{
    chm_close(file);
}

std::optional<ChmFile> ChmFile::Open(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    chmFile* file = chm_open(name.constData());
    if (!file)
        return std::nullopt;
    return ChmFile(file);
}

std::optional<QByteArray> ChmFile::Read(const QString& path) const
{
    // Object names in the file begin with a slash, so "CSHelp.txt" is looked up as "/CSHelp.txt".
    const QByteArray name = (path.startsWith(u'/') ? path : u'/' + path).toUtf8();
    chmUnitInfo unit{};
    if (chm_resolve_object(file_.get(), name.constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // A help book's pages are small; a length beyond what a QByteArray holds
    // is a damaged file.
    if (unit.length > static_cast<LONGUINT64>(std::numeric_limits<int>::max() / 2))
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    // An empty object is a successful read of no bytes, distinct from nullopt.
    if (unit.length == 0)
        return bytes;
    const LONGINT64 got = chm_retrieve_object(file_.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(unit.length));
    // The buffer starts uninitialized, so a short read would leave garbage at its end; it counts
    // as a failure.
    if (got != static_cast<LONGINT64>(unit.length))
        return std::nullopt;
    return bytes;
}

QStringList ChmFile::Paths() const
{
    QStringList paths;
    // Without captures the lambda converts to the C callback chmlib takes; the list travels
    // through context.
    const auto collect = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
        auto* list = static_cast<QStringList*>(context);
        const QString path = QString::fromUtf8(unit->path);
        // "#" and "$" begin the compiler's own lists, "::" its storage.
        if (path.startsWith(u'/') && path.size() > 1 && !path.endsWith(u'/') && path[1] != u'#' && path[1] != u'$')
            list->append(path);
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(file_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &paths);
    return paths;
}
