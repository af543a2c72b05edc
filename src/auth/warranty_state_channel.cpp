/*
 * Provides the single warranty channel for the process, created on first use.
 */
#include "auth/warranty_state_channel.h"

namespace pelora::auth {

WarrantyStateChannel& warrantyStateChannel() {
    static WarrantyStateChannel channel;
    return channel;
}

}  // namespace pelora::auth
