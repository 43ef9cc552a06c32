#pragma once

#include <QString>
#include <QUrl>

// The maker's addresses. The domain is one reserved for examples.
inline const QString kHomePageAddress = QStringLiteral("https://www.example.com/pixelpress/");
inline const QString kMakerWebAddress = QStringLiteral("https://www.example.com/");
inline const QString kSupportMailAddress = QStringLiteral("support@example.com");
inline const QString kSupportMailSubject = QStringLiteral("Pixelpress");

// A standard mail link to the address with the subject
// ("mailto:support@example.com?subject=Pixelpress"): every character of the
// subject but the unreserved ones is percent-encoded in UTF-8, and so are the
// characters of the address that a mail link may not carry as they are.
QUrl MailLink(const QString& address, const QString& subject);

// Asks the desktop to open the address with its default program: the web
// browser for a web address, the mail program for a mail link. The address
// reaches the opener as one argument, never through a shell. Reports
// nothing when no program takes it.
void OpenWithDesktop(const QUrl& address);
