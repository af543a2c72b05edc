#include "util/capacity.h"

#include <cmath>

namespace pelora::util {

namespace {

constexpr std::int64_t kStep = 1024;

std::string figure(std::int64_t value, const char* unit) { return std::to_string(value) + unit; }

// A real quotient truncated toward zero. The figures that reach a unit are
// below 1024 · 1024 (or below the range of a 64-bit count for TB).
std::int64_t truncated(double value) { return static_cast<std::int64_t>(std::trunc(value)); }

}  // namespace

// Integer counts: for integers, truncating a chain of real divisions by 1024
// gives the same figure as integer division by the product, without the
// rounding of counts beyond 2^53.

std::string capacityFormatBytes(std::int64_t bytes) {
    if (bytes >= kStep) return capacityFormatKiB(bytes);
    return figure(bytes, "Bytes");
}

std::string capacityFormatKiB(std::int64_t bytes) {
    const std::int64_t k = bytes / kStep;
    if (k < kStep) return figure(k, "KB");
    return capacityFormatMiB(bytes);
}

std::string capacityFormatMiB(std::int64_t bytes) {
    const std::int64_t m = bytes / (kStep * kStep);
    if (m < kStep) return figure(m, "MB");
    return capacityFormatGiB(bytes);
}

std::string capacityFormatGiB(std::int64_t bytes) {
    const std::int64_t g = bytes / (kStep * kStep * kStep);
    if (g < kStep) return figure(g, "GB");
    return capacityFormatTiB(bytes);
}

std::string capacityFormatTiB(std::int64_t bytes) {
    return figure(bytes / (kStep * kStep * kStep * kStep), "TB");
}

std::int64_t capacityBytesToMiB(std::int64_t bytes) { return bytes / (kStep * kStep); }

std::string capacityFormatBytes(double bytes) {
    if (bytes >= kStep) return capacityFormatKiB(bytes);
    return figure(truncated(bytes), "Bytes");
}

std::string capacityFormatKiB(double bytes) {
    const std::int64_t k = truncated(bytes / kStep);
    if (k < kStep) return figure(k, "KB");
    return capacityFormatMiB(bytes);
}

std::string capacityFormatMiB(double bytes) {
    const std::int64_t m = truncated(bytes / kStep / kStep);
    if (m < kStep) return figure(m, "MB");
    return capacityFormatGiB(bytes);
}

std::string capacityFormatGiB(double bytes) {
    const std::int64_t g = truncated(bytes / kStep / kStep / kStep);
    if (g < kStep) return figure(g, "GB");
    return capacityFormatTiB(bytes);
}

std::string capacityFormatTiB(double bytes) {
    return figure(truncated(bytes / kStep / kStep / kStep / kStep), "TB");
}

std::int64_t capacityBytesToMiB(double bytes) { return truncated(bytes / kStep / kStep); }

}  // namespace pelora::util
