/*
 * On Linux, packageInfo is built from the compiled-in product constants, with the version text
 * split at its first plus and an empty last field. Every call returns the same object.
 */
#include <gtest/gtest.h>

#include "pelora/product_settings.h"
#include "platform/package_info.h"

namespace pelora::platform {
namespace {

TEST(PackageInfoLinux, IsTheCompiledInProductValuesReadOnce) {
    const PackageInfo& info = packageInfo();
    const auto version = splitProductVersion(product::kVersionText);
    EXPECT_EQ(info, (PackageInfo{product::kApplicationName, product::kPackageName, version.version,
                                 version.buildNumber, ""}));
    EXPECT_FALSE(info.version.empty());
    EXPECT_EQ(&packageInfo(), &info);
}

}  // namespace
}  // namespace pelora::platform
