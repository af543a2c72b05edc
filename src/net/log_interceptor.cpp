/*
 * Turns requests, responses and errors into multi-line debug entries with secrets masked, and logs
 * each from the matching handler before passing the item on.
 */
#include "net/log_interceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "net/secret_mask.h"

namespace pelora::net {

Q_LOGGING_CATEGORY(lcHttp, "pelora.net.http")

namespace {

QString headerLines(const HttpHeaders& headers) {
    QString text;
    // Masks a copy, so the headers that are sent stay as they were.
    const HttpHeaders masked = maskedHeaders(headers);
    for (const auto& [name, value] : masked.fields())
        text += QStringLiteral("\n  ") + name + QStringLiteral(": ") + value;
    return text;
}

QString bodyText(const QJsonValue& data) {
    // An undefined value is a missing body and prints "(none)"; a string prints without JSON
    // quotes.
    if (data.isUndefined()) return QStringLiteral("(none)");
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    if (data.isString()) return data.toString();
    // QJsonDocument holds only an object or an array, so a scalar is wrapped in a one-element
    // array and the brackets cut off: 12.5 becomes "[12.5]", then "12.5"; null gives "null".
    const auto wrapped =
        QString::fromUtf8(QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

QString uriText(const RequestOptions& options) {
    return maskedUrl(options.uri());
}

}  // namespace

QString describeRequest(const RequestOptions& options) {
    // No request carries a body, so the entry always says "(none)".
    return QStringLiteral("*** Request ***\nuri: ") + uriText(options) +
           QStringLiteral("\nmethod: ") + options.method + QStringLiteral("\nheaders:") +
           headerLines(options.headers) + QStringLiteral("\nbody: (none)");
}

QString describeResponse(const HttpResponse& response) {
    return QStringLiteral("*** Response ***\nuri: ") + uriText(response.requestOptions) +
           QStringLiteral("\nstatus: ") + QString::number(response.statusCode) +
           QStringLiteral("\nheaders:") + headerLines(response.headers) +
           QStringLiteral("\nbody: ") +
           maskedText(bodyText(response.data), response.requestOptions.uri());
}

QString describeError(const HttpError& error) {
    const QUrl url = error.requestOptions().uri();
    QString text = QStringLiteral("*** HttpError ***\nuri: ") + uriText(error.requestOptions()) +
                   u'\n' + maskedText(error.toString(), url);
    // Status, headers and body follow only when the error carries a response.
    if (error.response())
        text += QStringLiteral("\nstatus: ") + QString::number(error.response()->statusCode) +
                QStringLiteral("\nheaders:") + headerLines(error.response()->headers) +
                QStringLiteral("\nbody: ") + maskedText(bodyText(error.response()->data), url);
    return text;
}

QCoro::Task<RequestDecision> LogInterceptor::onRequest(RequestOptions options) {
    // noquote() logs the multi-line entry without surrounding quotes or escaped line breaks.
    qCDebug(lcHttp).noquote() << describeRequest(options);
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> LogInterceptor::onResponse(HttpResponse response) {
    qCDebug(lcHttp).noquote() << describeResponse(response);
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> LogInterceptor::onError(HttpError error) {
    qCDebug(lcHttp).noquote() << describeError(error);
    co_return ErrorDecision::next(std::move(error));
}

}  // namespace pelora::net
