#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelora::account_service {

// A wrong command line; the program prints it with the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name value" options and "--flag" switches of one command, checked against
// what that command accepts.
class Options {
public:
    Options(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
            const std::set<std::string>& flags);

    std::optional<std::string> get(const std::string& name) const;
    std::string required(const std::string& name) const;
    bool flag(const std::string& name) const { return _flags.count(name) > 0; }
    // A whole number in [min, max]; fallback when the option is absent.
    std::int64_t integer(const std::string& name, std::int64_t fallback, std::int64_t min,
                         std::int64_t max) const;

private:
    std::map<std::string, std::string> _values;
    std::set<std::string> _flags;
};

// Milliseconds since the epoch of 00:00 UTC on a YYYY-MM-DD date.
std::int64_t parseIsoDateUtcMs(const std::string& text);

}  // namespace pelora::account_service
