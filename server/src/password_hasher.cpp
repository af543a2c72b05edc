/*
 * Hashes and checks passwords in libsodium's Argon2id string format and refuses cost settings
 * below the algorithm's minimum. A dummy hash is made once at construction with the same settings.
 * It gives a sign-in for an unknown account a comparable verification to run.
 */
#include "password_hasher.h"

#include <sodium.h>

#include <stdexcept>

#include "crypto_init.h"
#include "tokens.h"

namespace pelora::account_service {

PasswordHasher::PasswordHasher(Argon2Params params) : _params(params) {
    ensureSodiumInitialised();
    if (_params.opsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN ||
        _params.memLimitBytes < crypto_pwhash_argon2id_MEMLIMIT_MIN) {
        throw std::invalid_argument("Argon2id parameters below the algorithm's minimum");
    }
    _dummyHash = hash(generateToken());
}

std::string PasswordHasher::hash(std::string_view password) const {
    // STRBYTES is the fixed size of the encoded string, terminating NUL included.
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), _params.opsLimit,
                                   _params.memLimitBytes) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(std::string_view storedHash, std::string_view password) const {
    // crypto_pwhash_str_verify needs a NUL-terminated hash string.
    const std::string hashText(storedHash);
    // The costs and salt are read from the stored string, not from _params; a malformed string
    // also yields false.
    return crypto_pwhash_argon2id_str_verify(hashText.c_str(), password.data(), password.size()) ==
           0;
}

void PasswordHasher::verifyAgainstDummy(std::string_view password) const {
    (void)verify(_dummyHash, password);
}

}  // namespace pelora::account_service
