/*
 * Defines the providers of the shared HTTP client. One creates the bare instance. The other
 * watches it and the package information, and applies the account-service settings to that same
 * instance.
 */
#include "net/providers.h"

#include "net/account_service_url.h"
#include "net/http_client_configuration.h"
#include "platform/package_info_provider.h"
#include "platform/secure_storage_provider.h"

namespace pelora::net {

const core::Provider<std::shared_ptr<HttpClient>> dioInstanceProvider(
    "dioInstanceProvider", [](core::Ref&) { return std::make_shared<HttpClient>(); });

const core::Provider<std::shared_ptr<HttpClient>> dioProvider("dioProvider", [](core::Ref& ref) {
    auto client = ref.watch(dioInstanceProvider);
    const auto packageInfo = ref.watch(platform::packageInfoProvider);
    HttpClientConfiguration configuration;
    configuration.baseUrl = accountServiceBaseUrl();
    // Without package information the version field keeps its default and the configuration
    // carries no version.
    if (const auto* info = packageInfo.valueOrNull())
        configuration.version = QString::fromStdString(info->version);
    configuration.secureStore = ref.read(platform::secureStorageProvider);
    // The configuration is applied to the watched instance itself, and that same pointer is
    // returned, so every user shares one client.
    configureHttpClient(client, configuration);
    return client;
});

}  // namespace pelora::net
