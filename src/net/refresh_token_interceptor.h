#pragma once

#include <memory>
#include <optional>

#include "net/interceptor.h"

namespace pelora::platform {
class SecureStore;
}

namespace pelora::net {

class HttpClient;

// First stage of the chain. When the service rejects a request with 401 or 403
// and the code 30306 (access token expired), it gets a new access token with
// the stored refresh token, stores it, and sends the request once more; the
// caller gets that response instead of the expiry. Every other error passes.
//
// The refresh request and the repeated request are marked (kNoTokenRefreshMark)
// so that their own expiry errors pass through: one refresh per failing
// request, however the service answers.
//
// It reaches the one client instance and the key store it was given; the
// client owns its stages, so it holds the client weakly.
class RefreshTokenInterceptor : public Interceptor {
public:
    RefreshTokenInterceptor(std::weak_ptr<HttpClient> client,
                            std::shared_ptr<platform::SecureStore> store);

    QCoro::Task<ErrorDecision> onError(HttpError error) override;

    // Gets, stores and installs a new access token: true on success, false on
    // any failure; never throws.
    QCoro::Task<bool> refreshToken();

private:
    // The outcome of a successful refresh: the new access token, none when the
    // answer had no "authorization" header.
    struct Refreshed {
        std::optional<QString> accessToken;
    };
    // Each failing request keeps its own token: concurrent refreshes may
    // finish in any order.
    QCoro::Task<std::optional<Refreshed>> refresh();
    QCoro::Task<HttpResponse> _retry(RequestOptions requestOptions,
                                     std::optional<QString> accessToken);

    std::weak_ptr<HttpClient> _client;
    std::shared_ptr<platform::SecureStore> _store;
};

}  // namespace pelora::net
