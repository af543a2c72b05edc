/*
 * Tests that formatDateYMMMd turns a millisecond epoch time into the short date of each language,
 * in the zone named by TZ. The fixture switches to Shanghai for every test and puts back the
 * caller's TZ afterwards, or removes it if there was none, so that zone changes made inside a test
 * do not leak out.
 */
#include "util/date_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace pelora::util {
namespace {

// 2026-01-04 20:00 UTC: already 5 January in Shanghai, still 4 January in UTC
// and New York. The date shown must follow the local zone.
constexpr std::int64_t kEveningOfJan4Utc = 1767556800000;

// tzset makes the C library reread TZ; without it the old zone would stay in effect.
void setZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

class DateFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // The caller's zone is saved before it is overwritten, so TearDown can restore it.
        if (const char* tz = std::getenv("TZ")) _savedZone = tz;
        setZone("Asia/Shanghai");
    }
    void TearDown() override {
        if (_savedZone)
            setZone(_savedZone->c_str());
        else {
            ::unsetenv("TZ");
            ::tzset();
        }
    }

private:
    std::optional<std::string> _savedZone;
};

TEST_F(DateFormat, WritesTheLocalDateInEachLanguagesYMMMdPattern) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Jan 5, 2026"},  {"de", "5. Jan. 2026"}, {"es", "5 ene 2026"},
        {"fr", "5 janv. 2026"}, {"it", "5 gen 2026"},   {"zh", "2026年1月5日"},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale(language)), expected) << language;
}

TEST_F(DateFormat, FollowsAChangeOfTheLocalZone) {
    EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale("en")), "Jan 5, 2026");
    setZone("UTC");
    EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale("en")), "Jan 4, 2026");
    setZone("America/New_York");
    EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale("en")), "Jan 4, 2026");
}

// A GB country switches English to day-first order, while a script and country on Chinese leave
// its pattern unchanged. -86400000 ms is exactly one day before the epoch.
TEST_F(DateFormat, CountryAndScriptOnlyRefineTheLanguage) {
    EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale("en", std::nullopt, "GB")), "5 Jan 2026");
    EXPECT_EQ(formatDateYMMMd(kEveningOfJan4Utc, Locale("zh", "Hans", "CN")), "2026年1月5日");
    // Before 1970 and at the epoch itself.
    setZone("UTC");
    EXPECT_EQ(formatDateYMMMd(0, Locale("en")), "Jan 1, 1970");
    EXPECT_EQ(formatDateYMMMd(-86400000, Locale("en")), "Dec 31, 1969");
}

}  // namespace
}  // namespace pelora::util
