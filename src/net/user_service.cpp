/*
 * Wraps the account service's user endpoints as coroutines over the shared HTTP client. Each call
 * builds a Request through operation with the service's base address and awaits the client. It
 * then decodes the body as an ApiResponse envelope: login with UserBean data, the others passing
 * the data through as raw JSON. login and refreshToken also return the HTTP response beside the
 * envelope.
 */
#include "net/user_service.h"

#include "net/request_marks.h"

namespace pelora::net {

UserService::UserService(std::shared_ptr<HttpClient> client, QString baseUrl)
    : _client(std::move(client)), _baseUrl(std::move(baseUrl)) {}

namespace {

// Built outside the coroutines: GCC 12 rejects braced initialiser lists of
// class type inside coroutine bodies ("array used as initializer").
Request operation(QString method, QString path, QueryParameters query, const QString& baseUrl) {
    // Every request gets this service's base address, not only the client's default.
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.queryParameters = std::move(query);
    request.baseUrl = baseUrl;
    return request;
}

}  // namespace

QCoro::Task<ApiResult<UserBean>> UserService::login(QString email, QString password) {
    QueryParameters query;
    // Email and password go as query parameters of the POST, so they are part of the address and
    // there is no body.
    query.emplace_back(QStringLiteral("email"), email);
    query.emplace_back(QStringLiteral("password"), password);
    auto response = co_await _client->request(operation(
        QStringLiteral("POST"), QStringLiteral("/app/user/login"), std::move(query), _baseUrl));
    // UserBean::fromJson is the decoder for the data; its DecodingError leaves this coroutine as
    // an exception.
    auto envelope = ApiResponse<UserBean>::fromJson(response.data, &UserBean::fromJson);
    // The response is kept with the envelope so callers can still read its status and headers.
    co_return ApiResult<UserBean>{std::move(envelope), std::move(response)};
}

QCoro::Task<ApiResponse<QJsonValue>> UserService::registerUser(QString email, QString nickname,
                                                               QString password) {
    QueryParameters query;
    query.emplace_back(QStringLiteral("email"), email);
    query.emplace_back(QStringLiteral("nickname"), nickname);
    query.emplace_back(QStringLiteral("password"), password);
    const auto response = co_await _client->request(operation(
        QStringLiteral("POST"), QStringLiteral("/app/user/register"), std::move(query), _baseUrl));
    co_return ApiResponse<QJsonValue>::fromJson(response.data, &passThrough);
}

QCoro::Task<ApiResponse<QJsonValue>> UserService::sendPasswordResetEmail(QString email) {
    QueryParameters query;
    query.emplace_back(QStringLiteral("email"), email);
    const auto response = co_await _client->request(operation(
        QStringLiteral("GET"), QStringLiteral("/app/user/mail"), std::move(query), _baseUrl));
    co_return ApiResponse<QJsonValue>::fromJson(response.data, &passThrough);
}

QCoro::Task<ApiResult<QJsonValue>> UserService::refreshToken(std::optional<QString> refreshToken) {
    Request request = operation(QStringLiteral("POST"), QStringLiteral("/app/user/refresh"),
                                QueryParameters(), _baseUrl);
    // Without a refresh token the header is left out and the request is still sent.
    if (refreshToken) request.headers.set(QStringLiteral("refresh_token"), *refreshToken);
    // Marked so an expiry answer to this call passes the refresh stage instead of starting a
    // refresh of its own.
    request.extra.insert(QString::fromLatin1(kNoTokenRefreshMark), true);
    auto response = co_await _client->request(std::move(request));
    auto envelope = ApiResponse<QJsonValue>::fromJson(response.data, &passThrough);
    co_return ApiResult<QJsonValue>{std::move(envelope), std::move(response)};
}

}  // namespace pelora::net
