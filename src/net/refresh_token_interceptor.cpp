/*
 * Recovers requests rejected for an expired access token. onError lets marked requests and
 * anything isTokenExpiry refuses pass on. Otherwise refresh posts the stored refresh token, stores
 * the new access token and installs it as a default header of the client. _retry then sends a
 * marked copy of the failed request with that token. refreshToken offers the same refresh as a
 * success flag. When the refresh or the repeat fails, the original error is passed on.
 */
#include "net/refresh_token_interceptor.h"

#include "net/error_mapping.h"
#include "net/http_client.h"
#include "net/log_interceptor.h"
#include "net/model/api_response.h"
#include "net/request_marks.h"
#include "net/secret_mask.h"
#include "platform/secure_store.h"

namespace pelora::net {
namespace {

constexpr qint64 kTokenExpiredCode = 30306;
// One lower-case name serves as the response header read, the storage key and the default header
// name.
const QString kAuthorization = QStringLiteral("authorization");

bool isMarked(const RequestOptions& options) {
    return options.extra.value(QString::fromLatin1(kNoTokenRefreshMark)).toBool();
}

// True when the error is the service's "access token expired".
bool isTokenExpiry(const HttpError& error) {
    // Only a 401 or 403 whose body decodes as the service envelope can count. A decoding failure,
    // or any throw while mapping the code, means "not an expiry".
    if (!error.response()) return false;
    const auto& response = *error.response();
    if (response.statusCode != 401 && response.statusCode != 403) return false;
    if (!response.hasData()) return false;
    try {
        const auto envelope = ApiResponse<QJsonValue>::fromJson(response.data, &passThrough);
        return getApiFailure(envelope.code, envelope.msg)->code() == kTokenExpiredCode;
    } catch (...) {
        return false;
    }
}

}  // namespace

RefreshTokenInterceptor::RefreshTokenInterceptor(std::weak_ptr<HttpClient> client,
                                                 std::shared_ptr<platform::SecureStore> store)
    : _client(std::move(client)), _store(std::move(store)) {}

QCoro::Task<ErrorDecision> RefreshTokenInterceptor::onError(HttpError error) {
    if (isMarked(error.requestOptions()) || !isTokenExpiry(error))
        co_return ErrorDecision::next(std::move(error));

    const auto refreshed = co_await refresh();
    // A failed refresh leaves the original expiry error for the caller.
    if (!refreshed) co_return ErrorDecision::next(std::move(error));

    std::optional<HttpResponse> repeated;
    try {
        repeated = co_await _retry(error.requestOptions(), refreshed->accessToken);
    } catch (...) {
        // The caller gets the first error; the new token stays in use.
    }
    // The repeated response replaces the error, so the caller never sees the expiry.
    if (repeated) co_return ErrorDecision::resolve(std::move(*repeated));
    co_return ErrorDecision::next(std::move(error));
}

QCoro::Task<bool> RefreshTokenInterceptor::refreshToken() {
    co_return (co_await refresh()).has_value();
}

QCoro::Task<std::optional<RefreshTokenInterceptor::Refreshed>> RefreshTokenInterceptor::refresh() {
    try {
        // The client is held weakly; once it is destroyed no refresh can run and the result is
        // empty.
        const auto client = _client.lock();
        if (!client) co_return std::nullopt;
        // A missing refresh token still sends the request, only without the refresh_token header.
        const auto refreshToken = co_await _store->read(QStringLiteral("refreshToken"));
        Request request;
        request.method = QStringLiteral("POST");
        request.path = QStringLiteral("/app/user/refresh");
        if (refreshToken) request.headers.set(QStringLiteral("refresh_token"), *refreshToken);
        request.extra.insert(QString::fromLatin1(kNoTokenRefreshMark), true);
        const auto response = co_await client->request(std::move(request));
        // Any other status, 204 for example, counts as a failed refresh.
        if (response.statusCode != 200 && response.statusCode != 201) co_return std::nullopt;
        const auto accessToken = response.headers.value(kAuthorization);
        // An answer without "authorization" still succeeds. Its empty value is written to the
        // store, and the default header is removed rather than left carrying the old token.
        co_await _store->write(kAuthorization, accessToken);
        if (accessToken)
            client->options().headers.set(kAuthorization, *accessToken);
        else
            client->options().headers.remove(kAuthorization);
        co_return Refreshed{accessToken};
    } catch (const std::exception& e) {
        // The caller only sees the first error; this says why the refresh did not help.
        qCDebug(lcHttp).noquote() << "token refresh failed:"
                                  << maskedText(QString::fromUtf8(e.what()));
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<HttpResponse> RefreshTokenInterceptor::_retry(RequestOptions requestOptions,
                                                          std::optional<QString> accessToken) {
    // Throws instead of returning empty; onError catches every exception from here and passes the
    // first error.
    const auto client = _client.lock();
    if (!client) throw std::runtime_error("the HTTP client is gone");
    // The copy's header is replaced because the failed request's options still carry the expired
    // token.
    if (accessToken)
        requestOptions.headers.set(kAuthorization, *accessToken);
    else
        requestOptions.headers.remove(kAuthorization);
    requestOptions.extra.insert(QString::fromLatin1(kNoTokenRefreshMark), true);
    co_return co_await client->fetch(std::move(requestOptions));
}

}  // namespace pelora::net
