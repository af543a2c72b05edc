#pragma once

#include <memory>

#include "core/broadcast_channel.h"
#include "core/value_wrapper.h"

namespace pelora::auth {

class OrvoUserPlatform;

// Sign-in states for the whole process: a user, none (signed out) or an error.
// Every auth platform object feeds the same channel, so a refreshed auth
// object still reaches the listeners of the old one. No history.
using AuthStateChannel = core::BroadcastChannel<core::ValueWrapper<std::shared_ptr<OrvoUserPlatform>>>;
AuthStateChannel& authStateChannel();

}  // namespace pelora::auth
