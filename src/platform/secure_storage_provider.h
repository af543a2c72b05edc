#pragma once

#include <memory>

#include "core/provider.h"
#include "platform/secure_store.h"

namespace pelora::platform {

// The OS key store, with its default options on every platform.
inline const auto secureStorageProvider = core::Provider<std::shared_ptr<SecureStore>>(
    "secureStorageProvider", [](core::Ref&) { return createSecureStore(); });

}  // namespace pelora::platform
