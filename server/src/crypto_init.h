#pragma once

namespace pelora::account_service {

// Initialises libsodium once per process; throws when it cannot.
void ensureSodiumInitialised();

}  // namespace pelora::account_service
