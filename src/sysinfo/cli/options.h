#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelora::sysinfo::cli {

// What the command line asks for.
struct Options {
    bool json = false;
    // Monitor samples to print; none prints the inventory.
    std::optional<std::int64_t> samples;
    std::int64_t intervalSeconds = 1;
};

struct ShowUsage {};

struct UsageError {
    std::string message;
};

// Reads the arguments after the program name. --help gives ShowUsage; an
// argument that makes no sense gives a UsageError that says why.
std::variant<Options, ShowUsage, UsageError> parseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace pelora::sysinfo::cli
