#include "auth/auth_state_channel.h"

namespace pelora::auth {

// A function-local static, so every caller in the process gets the same channel, created on first
// use.
AuthStateChannel& authStateChannel() {
    static AuthStateChannel channel;
    return channel;
}

}  // namespace pelora::auth
