#include "maker_links.h"

#include <QDesktopServices>

QUrl MailLink(const QString& address, const QString& subject)
{
    // RFC 6068: in an addr-spec, "%", "/", "?", "#" and the characters
    // outside "some-delims" and the unreserved ones are percent-encoded;
    // "@" and the other allowed delimiters stay.
    const QByteArray to = QUrl::toPercentEncoding(address, "!$'()*+,;:@");
    const QByteArray header = QUrl::toPercentEncoding(subject);
    return QUrl::fromEncoded("mailto:" + to + "?subject=" + header, QUrl::StrictMode);
}

void OpenWithDesktop(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}
