/*
 * Checks an e-mail address by splitting it at its single "@". The local part and each
 * dot-separated domain label are then tested against fixed ASCII character rules and length
 * limits.
 */
#include "email_address.h"

#include <algorithm>
#include <cctype>

namespace pelora::account_service {

namespace {

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isLocalPartChar(char c) {
    // A dot is allowed here; the caller separately refuses a leading, trailing or doubled dot.
    static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~.";
    return isAsciiAlnum(c) || kSpecials.find(c) != std::string_view::npos;
}

bool isValidLabel(std::string_view label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::all_of(label.begin(), label.end(),
                       [](char c) { return isAsciiAlnum(c) || c == '-'; });
}

}  // namespace

bool isValidEmailAddress(std::string_view address) {
    if (address.size() > kMaxEmailLength) return false;
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const auto local = address.substr(0, at);
    const auto domain = address.substr(at + 1);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos ||
        !std::all_of(local.begin(), local.end(), isLocalPartChar)) {
        return false;
    }
    int labels = 0;
    for (std::size_t start = 0;;) {
        const auto dot = domain.find('.', start);
        if (!isValidLabel(domain.substr(start, dot - start))) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return labels >= 2;
}

}  // namespace pelora::account_service
