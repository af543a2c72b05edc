#pragma once

#include "auth/warranty.h"
#include "core/broadcast_channel.h"
#include "core/value_wrapper.h"

namespace pelora::auth {

// Warranty states for the whole run, shared by every device service object:
// a warranty, none (an empty wrapper) or an error. No history.
using WarrantyStateChannel = core::BroadcastChannel<core::ValueWrapper<Warranty>>;
WarrantyStateChannel& warrantyStateChannel();

}  // namespace pelora::auth
