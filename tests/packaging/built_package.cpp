/*
 * Finds or builds the one .deb that the packaging tests look into, and unpacks it with dpkg.
 * BuiltPackage uses a package already lying in the folder as it is and runs cpack only when there
 * is none. Failures come back as an empty path or false, with the reason written to why.
 */
#include "packaging/built_package.h"

#include <QDir>

#include "support/program_runner.h"

namespace {

// CPack runs dpkg-shlibdeps and compresses the programs: slow on a loaded
// machine.
constexpr int kPackDeadlineMs = 480000;
constexpr int kUnpackDeadlineMs = 120000;

QStringList Packages(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.deb")}, QDir::Files);
}

}  // namespace

QString BuiltPackage(QString* why)
{
    const QString folder = QStringLiteral(PIX_TEST_PACKAGE_DIR);
    if (Packages(folder).isEmpty()) {
        const ProgramResult pack = RunProgram(QStringLiteral(PIX_CPACK_COMMAND),
                                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"),
                                               folder, QStringLiteral("--config"),
                                               QStringLiteral(PIX_BINARY_DIR "/CPackConfig.cmake")},
                                              kPackDeadlineMs);
        if (pack.exitCode != 0) {
            *why = QStringLiteral("cpack failed: ") + QString::fromLocal8Bit(pack.output + pack.errors);
            return {};
        }
    }
    // Listed again, since cpack chooses the file name and the first listing may have been empty.
    const QStringList debs = Packages(folder);
    // Two packages, say of two versions built into the same folder, are an error: nothing here
    // could tell which one to test.
    if (debs.size() != 1) {
        *why = QStringLiteral("not one package in %1: %2").arg(folder, debs.join(u' '));
        return {};
    }
    return QDir(folder).filePath(debs.front());
}

bool UnpackPackage(const QString& deb, const QString& root, QString* why)
{
    const ProgramResult unpack = RunProgram(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root},
                                            kUnpackDeadlineMs);
    if (unpack.exitCode != 0)
        *why = QStringLiteral("dpkg -x failed: ") + QString::fromLocal8Bit(unpack.errors);
    return unpack.exitCode == 0;
}
