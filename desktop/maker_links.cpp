#include "maker_links.h"

#include <QDesktopServices>

QUrl MailLink(const QString& address, const QString& subject)
{
    // A mail link's address keeps "@" and the delimiters a mail address may
    // hold; "%", "/", "?", "#" and everything else unsafe are percent-encoded,
    // so neither the address nor the subject can add fields of their own.
    const QByteArray to = QUrl::toPercentEncoding(address, "!$'()*+,;:@");
    const QByteArray header = QUrl::toPercentEncoding(subject);
    return QUrl::fromEncoded("mailto:" + to + "?subject=" + header, QUrl::StrictMode);
}

void OpenWithDesktop(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}
