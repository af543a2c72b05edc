#include "pelora/product_settings.h"
#include "platform/package_info.h"

namespace pelora::platform {

// Linux executables carry no version resource: the values are those the build
// compiled in.
const PackageInfo& packageInfo() {
    static const PackageInfo info = [] {
        const auto version = splitProductVersion(product::kVersionText);
        return PackageInfo{product::kApplicationName,
                           product::kPackageName,
                           version.version,
                           version.buildNumber,
                           {}};
    }();
    return info;
}

}  // namespace pelora::platform
