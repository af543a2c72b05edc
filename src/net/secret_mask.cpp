#include "net/secret_mask.h"

#include <QRegularExpression>

namespace pelora::net {

bool isSecretName(const QString& name) {
    static const QString kNames[] = {QStringLiteral("authorization"),
                                     QStringLiteral("refresh_token"), QStringLiteral("password")};
    for (const auto& secret : kNames)
        if (name.compare(secret, Qt::CaseInsensitive) == 0) return true;
    return false;
}

HttpHeaders maskedHeaders(const HttpHeaders& headers) {
    HttpHeaders masked;
    for (const auto& [name, value] : headers.fields())
        masked.set(name, isSecretName(name) ? QString::fromLatin1(kSecretMask) : value);
    return masked;
}

QString maskedUrl(const QUrl& url) {
    if (!url.hasQuery()) return url.toString(QUrl::FullyEncoded);
    // Rebuilt pair by pair on the encoded query so that the other parameters
    // keep exactly the encoding they were sent with.
    const QString query = url.query(QUrl::FullyEncoded);
    QStringList pairs = query.split(u'&');
    for (auto& pair : pairs) {
        const auto eq = pair.indexOf(u'=');
        const QString name = QUrl::fromPercentEncoding(
            pair.left(eq < 0 ? pair.size() : eq).replace(u'+', u' ').toUtf8());
        if (eq >= 0 && isSecretName(name))
            pair = pair.left(eq + 1) + QString::fromLatin1(kSecretMask);
    }
    QUrl copy = url;
    copy.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    return copy.toString(QUrl::FullyEncoded);
}

QString maskedText(const QString& text, const QUrl& url) {
    QString result = text;
    if (url.isValid() && url.hasQuery()) {
        const QString masked = maskedUrl(url);
        for (const auto& form :
             {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString(),
              url.toString(QUrl::PrettyDecoded | QUrl::RemoveUserInfo)})
            result.replace(form, masked);
    }
    // Whatever address is left: any "name=value" of a secret parameter after
    // "?" or "&", the value running to the next separator or white space.
    static const QRegularExpression kSecretParameter(
        QStringLiteral(R"(([?&](?:password|authorization|refresh_token)=)[^&#\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    result.replace(kSecretParameter, QStringLiteral("\\1") + QString::fromLatin1(kSecretMask));
    return result;
}

}  // namespace pelora::net
