#pragma once

#include <QLocale>
#include <QString>

// The regional settings of a locale name such as "de_DE".
inline QLocale Region(const char* name)
{
    return QLocale(QString::fromLatin1(name));
}
