/*
 * Splits at the first "+", so "1+2+3" gives version "1" and build number "2+3".
 */
#include "platform/package_info.h"

namespace pelora::platform {

ProductVersion splitProductVersion(std::string_view text) {
    const auto plus = text.find('+');
    if (plus == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, plus)), std::string(text.substr(plus + 1))};
}

}  // namespace pelora::platform
