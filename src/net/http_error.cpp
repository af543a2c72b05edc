/*
 * Builds the text forms of HttpError: the kind's name, a description of any thrown object, and the
 * full message the error keeps from construction on.
 */
#include "net/http_error.h"

namespace pelora::net {

QString kindName(HttpError::Kind kind) {
    switch (kind) {
        case HttpError::Kind::ConnectionTimeout:
            return QStringLiteral("connection timeout");
        case HttpError::Kind::SendTimeout:
            return QStringLiteral("send timeout");
        case HttpError::Kind::ReceiveTimeout:
            return QStringLiteral("receive timeout");
        case HttpError::Kind::BadCertificate:
            return QStringLiteral("bad certificate");
        case HttpError::Kind::BadResponse:
            return QStringLiteral("bad response");
        case HttpError::Kind::Cancelled:
            return QStringLiteral("cancelled");
        case HttpError::Kind::ConnectionError:
            return QStringLiteral("connection error");
        case HttpError::Kind::Other:
            return QStringLiteral("other");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("other");
}

QString describeException(std::exception_ptr error) {
    // A null pointer is described, not rethrown: rethrowing a null exception_ptr is undefined
    // behaviour.
    if (!error) return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // A thrown object that is not a standard exception, an int for example, has no text of its
        // own.
        return QStringLiteral("unknown exception");
    }
}

HttpError::HttpError(Kind kind, RequestOptions requestOptions, std::optional<QString> message,
                     std::optional<HttpResponse> response, std::exception_ptr underlying)
    : _kind(kind),
      _requestOptions(std::move(requestOptions)),
      _message(std::move(message)),
      _response(std::move(response)),
      _underlying(std::move(underlying)) {
    // what() must return a pointer that lives as long as the error, so the text is built once and
    // stored; the members can't change afterwards, so it never goes stale.
    _text = toString().toStdString();
}

QString HttpError::toString() const {
    QString text = QStringLiteral("HttpError [") + kindName(_kind) + QStringLiteral("]: ") +
                   _message.value_or(QString());
    // An absent message leaves the part after the colon empty, e.g. "HttpError [other]: "; the
    // second line appears only with an underlying exception.
    if (_underlying) text += QStringLiteral("\nError: ") + describeException(_underlying);
    return text;
}

}  // namespace pelora::net
