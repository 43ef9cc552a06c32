/*
 * Assembles page facts as JSON text in a fixed field order. PageInfoFields returns a fragment with
 * a leading comma, so it has to follow another field inside an open object, as it does in
 * PageInfoFile.
 */
#include "page_info.h"

#include <QJsonArray>
#include <QJsonDocument>

QString JsonTextOrNull(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("null");
    // The array's brackets off, the escaped string stays.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a"b the array is ["a\"b"], and dropping its first and last byte leaves "a\"b".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString PageInfoFields(const PageInfo& info)
{
    // Joined, not filled in with arg(): a "%1" in a title stays as it is.
    return QStringLiteral(",\"title\":") + JsonTextOrNull(info.title) + QStringLiteral(",\"final_address\":")
           + JsonTextOrNull(info.finalAddress) + QStringLiteral(",\"status\":")
           + (info.status > 0 ? QString::number(info.status) : QStringLiteral("null"));
}

QByteArray PageInfoFile(const QString& address, const QString& image, const QString& outcome, const QString& error,
                        const PageInfo& info)
{
    // The outcome goes between its quotes unescaped, so it must be a plain word.
    const QString text = QStringLiteral("{\"address\":") + JsonTextOrNull(address) + QStringLiteral(",\"image\":")
                         + JsonTextOrNull(image) + QStringLiteral(",\"outcome\":\"") + outcome
                         + QStringLiteral("\",\"error\":") + JsonTextOrNull(error) + PageInfoFields(info)
                         + QStringLiteral("}\n");
    return text.toUtf8();
}
