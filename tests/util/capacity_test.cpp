#include "util/capacity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pelora::util {
namespace {

struct Case {
    std::int64_t bytes;
    const char* expected;
};

// Every unit boundary from both sides, the sizes users actually see, and the
// far end of the chain.
TEST(Capacity, FormatsByTruncatedPowersOf1024) {
    const Case cases[] = {
        {0, "0Bytes"},
        {512, "512Bytes"},
        {1023, "1023Bytes"},
        {1024, "1KB"},
        {1048575, "1023KB"},
        {1048576, "1MB"},
        {1073741823, "1023MB"},
        {1073741824, "1GB"},
        {17179869184, "16GB"},
        {1000204886016, "931GB"},
        {1099511627775, "1023GB"},
        {1099511627776, "1TB"},
        {1649267441664, "1TB"},
        {2251799813685248, "2048TB"},
        {-5, "-5Bytes"},
        {-4096, "-4096Bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capacityFormatBytes(c.bytes), c.expected) << c.bytes;
        // A real count of the same size gives the same text.
        EXPECT_EQ(capacityFormatBytes(static_cast<double>(c.bytes)), c.expected) << c.bytes;
    }
    EXPECT_EQ(capacityFormatBytes(1023.9), "1023Bytes");
    EXPECT_EQ(capacityFormatBytes(1048575.9), "1023KB");

    // Entering the chain further down.
    EXPECT_EQ(capacityFormatMiB(0), "0MB");
    EXPECT_EQ(capacityFormatMiB(std::int64_t{512} * 1048576), "512MB");
    EXPECT_EQ(capacityFormatMiB(std::int64_t{2048} * 1048576), "2GB");
    EXPECT_EQ(capacityFormatKiB(std::int64_t{1000}), "0KB");
    EXPECT_EQ(capacityFormatGiB(std::int64_t{1023} * 1048576), "0GB");
    EXPECT_EQ(capacityFormatTiB(std::int64_t{1} << 60), "1048576TB");

    EXPECT_EQ(capacityBytesToMiB(17179869184), 16384);
    EXPECT_EQ(capacityBytesToMiB(1048575), 0);
    EXPECT_EQ(capacityBytesToMiB(17179869184.0), 16384);
    EXPECT_EQ(capacityBytesToMiB(static_cast<unsigned>(3 * 1048576)), 3);
}

}  // namespace
}  // namespace pelora::util
