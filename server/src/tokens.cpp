/*
 * Makes, hashes and recognises the service's bearer tokens with libsodium. generateToken draws 32
 * random bytes and encodes them as URL-safe base64 without padding. hashToken turns any token text
 * into lower-case SHA-256 hex. looksLikeToken accepts only text of the exact length and alphabet
 * that generateToken emits. Each function that calls libsodium initialises it first.
 */
#include "tokens.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "crypto_init.h"

namespace pelora::account_service {

namespace {
constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kTokenChars = 43;  // base64 of 32 bytes without padding
}  // namespace

std::string generateToken() {
    ensureSodiumInitialised();
    std::array<unsigned char, kTokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string text(
        sodium_base64_ENCODED_LEN(kTokenBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The encoded length counts a terminating NUL, so 32 bytes give a 44-byte buffer holding 43
    // characters and that NUL; resizing to 43 drops the NUL.
    text.resize(kTokenChars);
    // Wipes the raw random bytes so they do not stay on the stack after return.
    sodium_memzero(bytes.data(), bytes.size());
    return text;
}

std::string hashToken(std::string_view token) {
    ensureSodiumInitialised();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size());
    // A 32-byte digest gives 64 hex characters; the extra byte takes sodium_bin2hex's terminating
    // NUL, which pop_back then removes.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

bool looksLikeToken(std::string_view text) {
    // Anything else of length 43 fails, as does a token with a scheme word such as "Bearer " in
    // front, because both the length and the space break the check.
    return text.size() == kTokenChars && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

}  // namespace pelora::account_service
