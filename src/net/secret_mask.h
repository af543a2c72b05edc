#pragma once

#include <QString>
#include <QUrl>

#include "net/http_headers.h"

namespace pelora::net {

// What stands in the log for a secret value.
inline constexpr const char* kSecretMask = "******";

// True for the header and query parameter names whose values are secrets:
// "authorization", "refresh_token" and "password", in any letter case.
bool isSecretName(const QString& name);

HttpHeaders maskedHeaders(const HttpHeaders& headers);

// The address with the values of secret query parameters masked.
QString maskedUrl(const QUrl& url);

// `text` with every secret query parameter value masked, wherever an address
// appears in it (error texts of the network stack quote the full address).
// `url`, when given, is also replaced in each of the forms Qt prints it in.
QString maskedText(const QString& text, const QUrl& url = QUrl());

}  // namespace pelora::net
