/*
 * Builds an address from typed text by trying a known scheme, then an existing file, then the http
 * fallback, with helpers for folders and the remote-engine message.
 */
#include "browser/page/navigation_address.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

QString NavigationAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    static const QRegularExpression knownScheme(QStringLiteral("^(https?|file|about|data):"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (knownScheme.match(text).hasMatch())
        return text;
    const QFileInfo file(text);
    if (!text.isEmpty() && file.isFile())
        return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    return QStringLiteral("http://") + text;
}

bool NamesLocalFolder(const QString& url)
{
    const QUrl parsed(url);
    return parsed.isLocalFile() && QFileInfo(parsed.toLocalFile()).isDir();
}

QString RemoteLocalFileText(const QString& url, const QString& engine)
{
    return QStringLiteral("\"%1\" is a local file, which the remote web engine at %2 cannot open: the file is not "
                          "on that machine")
        .arg(url, engine);
}
