#pragma once

#include <httplib.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace pelora::account_service {

// Reading what a request carries, checked. Each failure is an ApiError with
// status 400 whose message names the parameter or header and what is wrong.

// The query of a request target decoded by the HTML form rules that the app
// uses ("+" is a space, "%XX" a byte). The library's own parser keeps "+" as
// it is, which would turn a password with a space into another password.
class FormQuery {
public:
    explicit FormQuery(const httplib::Request& request);

    // A parameter that must be present once, at most maxBytes long, and UTF-8.
    std::string required(const char* name, std::size_t maxBytes) const;

private:
    std::multimap<std::string, std::string> _params;
};

// A token header: empty when absent; 400 when present more than once or not
// shaped like one of this service's tokens (e.g. with a scheme word in front).
std::string tokenHeader(const httplib::Request& request, const char* name);

bool isValidUtf8(std::string_view text);

// The path as it may be logged: printable ASCII only, at most 200 characters.
std::string loggablePath(std::string_view path);

}  // namespace pelora::account_service
