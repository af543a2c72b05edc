#pragma once

#include <string>
#include <string_view>

namespace pelora::platform {

// What the running program says about itself: on Windows its version
// resource, elsewhere the values compiled in.
struct PackageInfo {
    std::string appName;
    std::string packageName;
    std::string version;
    std::string buildNumber;
    std::string buildSignature;  // always empty: the product is not signed per build

    bool operator==(const PackageInfo&) const = default;
};

// The product version text split at its first "+": "2.3.4+56" gives version
// "2.3.4" and build number "56"; without a "+" the whole text is the version.
struct ProductVersion {
    std::string version;
    std::string buildNumber;

    bool operator==(const ProductVersion&) const = default;
};
ProductVersion splitProductVersion(std::string_view productVersionText);

// Read once per process (thread-safe); every call returns the same record.
const PackageInfo& packageInfo();

}  // namespace pelora::platform
