// Built twice, each time with another version resource linked in; the
// expected values come from the build (EXPECTED_*).
#include <gtest/gtest.h>

#include "platform/package_info.h"

namespace pelora::platform {
namespace {

TEST(PackageInfoWindows, ComesFromTheExecutablesVersionResource) {
    EXPECT_EQ(packageInfo(), (PackageInfo{EXPECTED_APP_NAME, EXPECTED_PACKAGE_NAME,
                                          EXPECTED_VERSION, EXPECTED_BUILD_NUMBER, ""}));
    EXPECT_EQ(&packageInfo(), &packageInfo());
}

}  // namespace
}  // namespace pelora::platform
