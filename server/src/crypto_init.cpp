/*
 * Initialises libsodium once per process through a function-local static; once startup fails,
 * every later call throws.
 */
#include "crypto_init.h"

#include <sodium.h>

#include <stdexcept>

namespace pelora::account_service {

void ensureSodiumInitialised() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace pelora::account_service
