#pragma once

namespace pelora::net {

// RequestOptions::extra key: set on requests that must not start a token
// refresh when they fail with an expired token (the refresh request itself and
// a request repeated after a refresh), so that a service that keeps answering
// "token expired" cannot start a chain of refreshes.
inline constexpr const char* kNoTokenRefreshMark = "pelora.noTokenRefresh";

}  // namespace pelora::net
