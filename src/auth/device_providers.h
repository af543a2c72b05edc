#pragma once

#include <memory>
#include <optional>

#include "auth/orvo_device_service.h"
#include "core/provider.h"

namespace pelora::auth {

// The warranty service. Rebuilt, and so querying again, when the HTTP client,
// the key store or the WMI access object is rebuilt, or when it is refreshed
// (the warranty screen's Refresh).
extern const core::Provider<std::shared_ptr<OrvoDeviceService>> deviceServiceProvider;

// The warranty state while a screen watches it: loading until the first
// event, then a warranty, none, or an error.
extern const core::StreamProvider<std::optional<Warranty>> deviceWarrantyStateProvider;

}  // namespace pelora::auth
