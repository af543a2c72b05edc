#pragma once

#include <string_view>

namespace pelora::account_service {

// Longest address that SMTP can carry (RFC 5321 path limit less the brackets).
constexpr std::size_t kMaxEmailLength = 254;

// A pragmatic check of the addr-spec form people actually use: one "@", a
// local part of at most 64 printable characters without spaces, and a domain
// of two or more dot-separated labels of letters, digits and inner hyphens.
// Quoted local parts and address literals are refused.
bool isValidEmailAddress(std::string_view address);

}  // namespace pelora::account_service
