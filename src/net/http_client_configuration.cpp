/*
 * Writes the configuration into the client's base options and replaces its chain. The two headers
 * go in through set(), so other default headers survive; the refresh stage holds the client's
 * shared_ptr.
 */
#include "net/http_client_configuration.h"

#include "net/app_info.h"
#include "net/http_client.h"
#include "net/log_interceptor.h"
#include "net/refresh_token_interceptor.h"

namespace pelora::net {

void configureHttpClient(const std::shared_ptr<HttpClient>& client,
                         const HttpClientConfiguration& configuration) {
    auto& options = client->options();
    options.baseUrl = configuration.baseUrl;
    options.timeouts = configuration.timeouts;
    options.headers.set(QStringLiteral("Vendor"), QStringLiteral("ORVO"));
    options.headers.set(QStringLiteral("App-Info"), appInfoHeader(configuration.version));
    // Replaces any earlier chain; requests already running keep the copy fetch() took.
    client->interceptors() = {
        std::make_shared<RefreshTokenInterceptor>(client, configuration.secureStore),
        std::make_shared<LogInterceptor>()};
}

}  // namespace pelora::net
