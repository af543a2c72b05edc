#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "net/request_options.h"

namespace pelora::platform {
class SecureStore;
}

namespace pelora::net {

class HttpClient;

inline constexpr std::chrono::milliseconds kDefaultTimeout{8000};

struct HttpClientConfiguration {
    QString baseUrl;
    // The application version once the package information is there.
    std::optional<QString> version;
    std::shared_ptr<platform::SecureStore> secureStore;
    Timeouts timeouts{kDefaultTimeout, kDefaultTimeout, kDefaultTimeout};
};

// Applies the configuration to the one client instance: base address,
// time-outs, the "Vendor" and "App-Info" headers, and the chain of exactly two
// stages (token refresh, then logging). Applying it again replaces those and
// nothing else: default headers set meanwhile ("authorization") stay.
void configureHttpClient(const std::shared_ptr<HttpClient>& client,
                         const HttpClientConfiguration& configuration);

}  // namespace pelora::net
