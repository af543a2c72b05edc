/*
 * Turns a finished QNetworkReply into an HttpResponse or an HttpError. readReply first uses any
 * HTTP status that arrived while no time-out had fired, splitting 2xx from BadResponse errors.
 * Otherwise it asks the ReplyWatchdog whether one of its time-outs aborted the reply. Only after
 * that does it map Qt's network error code to an error kind with a cause exception. decodeBody
 * gives every response its body as a JSON value.
 */
#include "net/reply_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

#include "net/io_exceptions.h"
#include "net/reply_watchdog.h"
#include "net/secret_mask.h"

namespace pelora::net {
namespace {

// readAll drains the reply's buffered data, so the body can be read only once per reply.
HttpResponse responseOf(QNetworkReply& reply, int status, const RequestOptions& options) {
    HttpResponse response;
    response.statusCode = status;
    response.statusMessage = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Names are read as Latin-1 and values as UTF-8; each raw pair goes through set in the order
    // Qt lists it.
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
    response.data = decodeBody(reply.readAll());
    response.requestOptions = options;
    return response;
}

// Every kind other than the connection and send time-outs gets the response-data wording; 15000 ms
// gives "No response data within 15000 ms".
QString timeoutMessage(HttpError::Kind kind, std::chrono::milliseconds after) {
    const QString ms = QString::number(after.count());
    switch (kind) {
        case HttpError::Kind::ConnectionTimeout:
            return QStringLiteral("No connection within %1 ms").arg(ms);
        case HttpError::Kind::SendTimeout:
            return QStringLiteral("Request not sent within %1 ms").arg(ms);
        default:
            return QStringLiteral("No response data within %1 ms").arg(ms);
    }
}

// Codes that mean no connection was ever made; readReply makes these ConnectionError.
bool isConnectFailure(QNetworkReply::NetworkError code) {
    switch (code) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return true;
        default:
            // Every proxy error means the proxy could not be used to connect.
            return code >= QNetworkReply::ProxyConnectionRefusedError &&
                   code <= QNetworkReply::UnknownProxyError;
    }
}

}  // namespace

QJsonValue decodeBody(const QByteArray& body) {
    if (body.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    // QJsonDocument takes only arrays and objects at the top; wrapping the body
    // in an array lets it read a bare string, number, boolean or null too.
    QJsonParseError error{};
    // The body 42 becomes [42], whose single element is returned as a number. A body like 1,2
    // parses as a two-element array and falls back to text.
    const auto wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error == QJsonParseError::NoError && wrapped.isArray() && wrapped.array().size() == 1)
        return wrapped.array().first();
    // Anything that is not exactly one JSON value, such as plain text or HTML, is kept as its
    // UTF-8 text.
    return QJsonValue(QString::fromUtf8(body));
}

ReplyOutcome readReply(QNetworkReply& reply, const ReplyWatchdog& watchdog,
                       const RequestOptions& options) {
    const QUrl url = options.uri();
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status counts only if no time-out fired. An aborted reply can still hold a status from
    // headers that arrived before the receive time-out, and it must end as that time-out.
    if (statusAttribute.isValid() && !watchdog.expired()) {
        const int status = statusAttribute.toInt();
        HttpResponse response = responseOf(reply, status, options);
        // 204 is a success; 301 or 404 become BadResponse with the response attached, so its body
        // stays readable.
        if (status >= 200 && status < 300) return {std::move(response), std::nullopt};
        const QString message = QStringLiteral("Http status error [%1]").arg(status);
        return {std::nullopt,
                HttpError(HttpError::Kind::BadResponse, options, message, std::move(response))};
    }

    if (auto kind = watchdog.expired())
        return {std::nullopt,
                HttpError(*kind, options, timeoutMessage(*kind, watchdog.expiredAfter()))};

    // Masked before any branch uses it, because Qt's error text can quote the whole address,
    // password parameter included.
    const QString qtText = maskedText(reply.errorString(), url);
    const auto code = reply.error();
    // Watchdog aborts were handled above, so a cancellation here came from elsewhere.
    if (code == QNetworkReply::OperationCanceledError)
        return {std::nullopt, HttpError(HttpError::Kind::Cancelled, options,
                                        QStringLiteral("The request was cancelled"))};
    // Certificate errors the watchdog collected give the more specific BadCertificate message; a
    // handshake failure without them keeps Qt's text.
    if (code == QNetworkReply::SslHandshakeFailedError) {
        if (!watchdog.sslErrors().isEmpty()) {
            QStringList problems;
            for (const auto& e : watchdog.sslErrors()) problems << e.errorString();
            const QString text = problems.join(QStringLiteral("; "));
            return {std::nullopt,
                    HttpError(HttpError::Kind::BadCertificate, options,
                              QStringLiteral("The certificate was not accepted: ") + text,
                              std::nullopt, std::make_exception_ptr(TlsException(text)))};
        }
        return {std::nullopt, HttpError(HttpError::Kind::Other, options, qtText, std::nullopt,
                                        std::make_exception_ptr(TlsException(qtText)))};
    }
    if (isConnectFailure(code))
        return {std::nullopt,
                HttpError(HttpError::Kind::ConnectionError, options, qtText, std::nullopt,
                          std::make_exception_ptr(
                              SocketException(QStringLiteral("Connection failed"), qtText)))};
    if (code == QNetworkReply::TooManyRedirectsError ||
        code == QNetworkReply::InsecureRedirectError)
        return {std::nullopt, HttpError(HttpError::Kind::Other, options, qtText, std::nullopt,
                                        std::make_exception_ptr(RedirectException(qtText, url)))};
    // This range holds Qt's protocol error codes, from an unknown protocol to a protocol failure.
    if (code >= QNetworkReply::ProtocolUnknownError && code <= QNetworkReply::ProtocolFailure)
        return {std::nullopt,
                HttpError(HttpError::Kind::Other, options, qtText, std::nullopt,
                          std::make_exception_ptr(HttpProtocolException(qtText, url)))};
    if (code < QNetworkReply::ProxyConnectionRefusedError)
        // The connection broke after it was made (closed by the peer, reset).
        return {std::nullopt, HttpError(HttpError::Kind::Other, options, qtText, std::nullopt,
                                        std::make_exception_ptr(SocketException(
                                            QStringLiteral("Connection broken"), qtText)))};
    // Whatever remains, such as content or server codes without a status, carries only the masked
    // text.
    return {std::nullopt, HttpError(HttpError::Kind::Other, options, qtText)};
}

}  // namespace pelora::net
