#pragma once

#include <memory>
#include <optional>

#include "auth/orvo_auth.h"
#include "core/provider.h"

namespace pelora::auth {

// The account object, named "Pelora". Refreshing it (the splash screen's
// Retry) makes a new platform object that starts again with the start-up refresh.
extern const core::Provider<std::shared_ptr<OrvoAuth>> authProvider;

// The sign-in state: loading, then a user, none, or an error.
extern const core::StreamProvider<std::optional<OrvoUser>> authStateChangeProvider;

}  // namespace pelora::auth
