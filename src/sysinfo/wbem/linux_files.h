#pragma once

// Small-file reading for the Linux backend: sysfs and procfs files are a few
// bytes to a few kilobytes, read whole. The inventory uses these; the
// performance counters keep their files open instead (linux_perf.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelora::sysinfo::wbem::linux_backend {

struct FileText {
    enum class Status { Ok, Missing, Denied };
    Status status = Status::Missing;
    std::string text;  // trimmed of surrounding white space when Ok
};

FileText readTextFile(const std::string& path);
// The trimmed content, or nullopt when the file cannot be read.
std::optional<std::string> readTrimmed(const std::string& path);

std::string_view trim(std::string_view text);
// "0x8000000" or "8000000" (hex); nullopt when it does not parse.
std::optional<std::uint64_t> parseHex(std::string_view text);
std::optional<std::uint64_t> parseDecimal(std::string_view text);

}  // namespace pelora::sysinfo::wbem::linux_backend
