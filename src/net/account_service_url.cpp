/*
 * Returns the base address of the account service. A non-empty PELORA_ACCOUNT_SERVICE_URL is
 * honoured only when product::kDevelopmentOverrides is true at compile time.
 */
#include "net/account_service_url.h"

#include "pelora/product_settings.h"

namespace pelora::net {

QString accountServiceBaseUrl() {
    if constexpr (product::kDevelopmentOverrides) {
        const QString overridden = qEnvironmentVariable("PELORA_ACCOUNT_SERVICE_URL");
        if (!overridden.isEmpty()) return overridden;
    }
    return QString::fromUtf8(product::kAccountServiceBaseUrl);
}

}  // namespace pelora::net
