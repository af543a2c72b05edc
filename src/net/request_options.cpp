/*
 * Builds the address a request goes to. joinBaseAndPath joins base and path, then uri appends the
 * query parameters, each name and value passed through formEncode, and parses the result strictly.
 */
#include "net/request_options.h"

namespace pelora::net {

QByteArray formEncode(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    // Works on UTF-8 bytes: "é" (C3 A9) becomes "%C3%A9", a space becomes "+", and "a&b" becomes
    // "a%26b".
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                          (b >= '0' && b <= '9') || b == '*' || b == '-' || b == '.' || b == '_';
        if (kept) {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

QString joinBaseAndPath(const QString& baseUrl, const QString& path) {
    if (path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:")))
        return path;
    const auto schemeEnd = baseUrl.indexOf(QLatin1String("://"));
    // Without "://" the whole base counts as the part after the scheme.
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    QString rest = baseUrl.mid(authorityStart);
    while (rest.contains(QLatin1String("//")))
        rest.replace(QLatin1String("//"), QLatin1String("/"));
    if (rest.endsWith(u'/') && path.startsWith(u'/')) rest.chop(1);
    return baseUrl.left(authorityStart) + rest + path;
}

QUrl RequestOptions::uri() const {
    QByteArray url = joinBaseAndPath(baseUrl, path).toUtf8();
    QByteArray query;
    for (const auto& [name, value] : queryParameters) {
        if (!query.isEmpty()) query += '&';
        query += formEncode(name) + '=' + formEncode(value);
    }
    // A path that already has a query gets the parameters after "&" instead of a second "?".
    if (!query.isEmpty()) url += (url.contains('?') ? '&' : '?') + query;
    // StrictMode refuses malformed encoded input and yields an invalid QUrl rather than correcting
    // it.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

}  // namespace pelora::net
