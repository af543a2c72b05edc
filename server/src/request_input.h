#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace pelora::account_service {

// Reading what a request carries, checked. Each failure is an ApiError with
// status 400 whose message names the parameter or header and what is wrong.

// A query parameter that must be present once, at most maxBytes long, and UTF-8.
std::string requiredParam(const httplib::Request& request, const char* name, std::size_t maxBytes);

// A token header: empty when absent; 400 when present more than once or not
// shaped like one of this service's tokens (e.g. with a scheme word in front).
std::string tokenHeader(const httplib::Request& request, const char* name);

bool isValidUtf8(std::string_view text);

// The path as it may be logged: printable ASCII only, at most 200 characters.
std::string loggablePath(std::string_view path);

}  // namespace pelora::account_service
