/*
 * Reads small sysfs and procfs files whole with POSIX open and read, and parses their text.
 * readTextFile separates a permission refusal, whether at open or at read, from every other
 * failure, so that callers can report different errors. readTrimmed reduces that result to text or
 * nullopt. trim, parseHex and parseDecimal work on views: they accept surrounding white space but
 * no other extra characters.
 */
#include "sysinfo/wbem/linux_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace pelora::sysinfo::wbem::linux_backend {

FileText readTextFile(const std::string& path) {
    FileText result;
    // O_CLOEXEC keeps the descriptor from being inherited across exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only EACCES and EPERM count as Denied. Any other errno, such as ENOENT or EISDIR, is
        // reported as Missing.
        result.status = (errno == EACCES || errno == EPERM) ? FileText::Status::Denied
                                                            : FileText::Status::Missing;
        return result;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Some root-only sysfs attributes open fine and refuse the read.
            result.status = (errno == EACCES || errno == EPERM) ? FileText::Status::Denied
                                                                : FileText::Status::Missing;
            ::close(fd);
            return result;
        }
        // Reading continues in 4096-byte chunks until read returns 0, so files longer than the
        // buffer are still read whole.
        if (n == 0) break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    result.status = FileText::Status::Ok;
    // The stored text is trimmed, so a sysfs value of "1\n" becomes "1".
    result.text = std::string(trim(text));
    return result;
}

std::optional<std::string> readTrimmed(const std::string& path) {
    FileText file = readTextFile(path);
    if (file.status != FileText::Status::Ok) return std::nullopt;
    return std::move(file.text);
}

// The result is a view into the caller's text, which must outlive it.
std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> parseHex(std::string_view text) {
    text = trim(text);
    // The prefix is removed after trimming. "0x" alone leaves an empty view, which the check below
    // rejects.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The end check rejects trailing characters, so "10dez" fails. A value above 64 bits makes
    // from_chars report result_out_of_range, which also gives nullopt.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same rules in base 10: " 4096\n" gives 4096, while "12 kB" gives nullopt because of the unit.
std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    text = trim(text);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace pelora::sysinfo::wbem::linux_backend
