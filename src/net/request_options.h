#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <utility>
#include <vector>

#include "net/http_headers.h"

namespace pelora::net {

using QueryParameters = std::vector<std::pair<QString, QString>>;

// The three time-outs of one request. Zero disables a time-out.
struct Timeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
    bool operator==(const Timeouts&) const = default;
};

// Everything needed to send one request, after the client's defaults have been
// applied. A retried request is sent again from a copy of these.
struct RequestOptions {
    QString method;  // upper case
    QString baseUrl;
    QString path;  // appended to baseUrl unless it is an absolute http(s) address
    QueryParameters queryParameters;
    HttpHeaders headers;
    Timeouts timeouts;
    // Marks for the interceptors; never sent on the wire.
    QVariantMap extra;

    // The full address: base and path joined, then the query in form encoding.
    QUrl uri() const;
};

// application/x-www-form-urlencoded serialisation of one name or value: a space
// becomes "+", everything but ASCII letters, digits and "*-._" is percent-encoded
// as UTF-8.
QByteArray formEncode(const QString& text);

// base + path, with doubled slashes of the base address and at the seam
// collapsed; the path itself is kept as given, so an empty segment inserted
// into it survives as "//".
QString joinBaseAndPath(const QString& baseUrl, const QString& path);

}  // namespace pelora::net
