#pragma once

#include <string>
#include <string_view>

namespace pelora::account_service {

// 256 random bits as URL-safe base64 without padding (43 characters).
std::string generateToken();
// SHA-256 of the token as lower-case hex: what the database keeps instead of the token.
std::string hashToken(std::string_view token);
// True for text that generateToken() could have produced.
bool looksLikeToken(std::string_view text);

}  // namespace pelora::account_service
