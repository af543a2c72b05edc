#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelora::account_service {

// Argon2id cost. The default (2 passes over 19 MiB, one lane) keeps one
// sign-in near 120 ms on the shared two-core build machine, well under the
// 250 ms budget (bench/server measures it); tests pass the cheapest settings the algorithm allows.
struct Argon2Params {
    std::uint64_t opsLimit = 2;
    std::size_t memLimitBytes = std::size_t{19} << 20;
};

class PasswordHasher {
public:
    explicit PasswordHasher(Argon2Params params);

    // The self-describing crypto_pwhash_str form: algorithm, parameters, salt and hash.
    std::string hash(std::string_view password) const;
    bool verify(std::string_view storedHash, std::string_view password) const;
    // Costs what verify() of a real account costs, so that a sign-in for an
    // unknown address takes about as long as one with a wrong password.
    void verifyAgainstDummy(std::string_view password) const;

private:
    Argon2Params _params;
    std::string _dummyHash;
};

}  // namespace pelora::account_service
