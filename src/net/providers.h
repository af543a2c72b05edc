#pragma once

#include <memory>

#include "core/provider.h"
#include "net/http_client.h"

namespace pelora::net {

// The one HTTP client instance, bare.
extern const core::Provider<std::shared_ptr<HttpClient>> dioInstanceProvider;

// The same instance, configured (base address, time-outs, "Vendor",
// "App-Info", the refresh and logging stages). It runs again when the package
// information arrives, which rewrites "App-Info" with the version; since the
// instance is never replaced, default headers set meanwhile survive.
extern const core::Provider<std::shared_ptr<HttpClient>> dioProvider;

}  // namespace pelora::net
