/*
 * Builds the what() text of each I/O exception from a type prefix and the message, and keeps the
 * parts for the accessors.
 */
#include "net/io_exceptions.h"

namespace pelora::net {
namespace {

// The address without its query: the query may carry a password.
QString withoutQuery(const QUrl& uri) {
    // User name and password are dropped as well as the query; scheme, host and path stay.
    return uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

QString socketText(const QString& message, const std::optional<QString>& os) {
    QString text = QStringLiteral("SocketException: ") + message;
    // E.g. message "refused" with OS text "timed out" gives "SocketException: refused (OS Error:
    // timed out)".
    if (os) text += QStringLiteral(" (OS Error: ") + *os + u')';
    return text;
}

}  // namespace

// The public constructor uses the type name "HttpException"; subclasses pass their own through the
// protected one, so RedirectException's text starts "RedirectException: ".
HttpProtocolException::HttpProtocolException(QString message, QUrl uri)
    : HttpProtocolException(QStringLiteral("HttpException"), std::move(message), std::move(uri)) {}

// Only the text form drops query and user info; uri() still returns the full address.
HttpProtocolException::HttpProtocolException(const QString& typeName, QString message, QUrl uri)
    : IoException(typeName + QStringLiteral(": ") + message + QStringLiteral(", uri = ") +
                  withoutQuery(uri)),
      _message(std::move(message)),
      _uri(std::move(uri)) {}

RedirectException::RedirectException(QString message, QUrl uri)
    : HttpProtocolException(QStringLiteral("RedirectException"), std::move(message),
                            std::move(uri)) {}

SocketException::SocketException(QString message, std::optional<QString> osErrorMessage)
    : IoException(socketText(message, osErrorMessage)),
      _message(std::move(message)),
      _osErrorMessage(std::move(osErrorMessage)) {}

TlsException::TlsException(QString message)
    : IoException(QStringLiteral("TlsException: ") + message), _message(std::move(message)) {}

}  // namespace pelora::net
