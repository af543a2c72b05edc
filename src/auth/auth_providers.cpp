/*
 * Defines the providers for the account facade and its sign-in stream. authProvider builds an
 * OrvoAuth over a platform object from the HTTP client, the key store and the service URL.
 * authStateChangeProvider watches that facade, so a rebuilt facade also gives a new stream.
 */
#include "auth/auth_providers.h"

#include "auth/orvo_auth_platform_impl.h"
#include "net/account_service_url.h"
#include "net/providers.h"
#include "platform/secure_storage_provider.h"

namespace pelora::auth {

const core::Provider<std::shared_ptr<OrvoAuth>> authProvider(
    "authProvider", [](core::Ref& ref) {
        AuthDependencies deps;
        // Read once: the client instance never changes, only its configuration.
        deps.client = ref.read(net::dioProvider);
        deps.secureStore = ref.read(platform::secureStorageProvider);
        deps.baseUrl = net::accountServiceBaseUrl();
        return std::make_shared<OrvoAuth>(QStringLiteral("Pelora"), OrvoAuthPlatformImpl::create(deps));
    });

// Uses watch rather than read, so refreshing authProvider rebuilds this stream over the new
// facade.
const core::StreamProvider<std::optional<OrvoUser>> authStateChangeProvider(
    "authStateChangeProvider", [](core::Ref& ref) { return ref.watch(authProvider)->authStateChanges(); });

}  // namespace pelora::auth
