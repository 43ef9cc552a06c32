#include "help/help_file.h"

#include <QDir>
#include <QFileInfo>

QString HelpFileBesideProgram(const QString& programPath)
{
    const QFileInfo program(programPath);
    return program.dir().filePath(program.completeBaseName() + QStringLiteral(".chm"));
}

QString FindHelpFile(const QString& programPath)
{
    const QString beside = HelpFileBesideProgram(programPath);
    if (QFileInfo::exists(beside))
        return beside;
    // An installed program lives in a folder of programs that holds no data:
    // its help goes to the installation's data folder, found relative to the
    // program so that an installation under any prefix finds its own.
    const QFileInfo program(programPath);
    const QString installed = QDir::cleanPath(program.dir().filePath(QStringLiteral(PIX_HELP_DIR_FROM_PROGRAM)) + u'/'
                                              + QFileInfo(beside).fileName());
    return QFileInfo::exists(installed) ? installed : beside;
}
