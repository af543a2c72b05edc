#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace pelora::util {

// Byte counts as the short texts that the dashboard and the device screen show
// ("16GB", "931GB"): units are powers of 1024, the figure is a whole number
// truncated toward zero and the unit follows it without a space.
//
// Every function takes the byte count itself, so a caller may enter the chain
// at any step; each step hands values too large for its unit to the next one.
// TB is the largest unit. Counts below 1024 (negative ones included) are
// written as they are, followed by "Bytes".
//
// Integer counts are computed exactly; real counts (where a caller has one) go
// through real divisions and are truncated at the end.
std::string capacityFormatBytes(std::int64_t bytes);
std::string capacityFormatKiB(std::int64_t bytes);
std::string capacityFormatMiB(std::int64_t bytes);
std::string capacityFormatGiB(std::int64_t bytes);
std::string capacityFormatTiB(std::int64_t bytes);
std::int64_t capacityBytesToMiB(std::int64_t bytes);

std::string capacityFormatBytes(double bytes);
std::string capacityFormatKiB(double bytes);
std::string capacityFormatMiB(double bytes);
std::string capacityFormatGiB(double bytes);
std::string capacityFormatTiB(double bytes);
std::int64_t capacityBytesToMiB(double bytes);

// Other integer types (int, unsigned counters) take the exact path instead of
// being ambiguous between the two overloads above.
template <std::integral I>
std::string capacityFormatBytes(I bytes) {
    return capacityFormatBytes(static_cast<std::int64_t>(bytes));
}
template <std::integral I>
std::string capacityFormatMiB(I bytes) {
    return capacityFormatMiB(static_cast<std::int64_t>(bytes));
}
template <std::integral I>
std::int64_t capacityBytesToMiB(I bytes) {
    return capacityBytesToMiB(static_cast<std::int64_t>(bytes));
}

}  // namespace pelora::util
