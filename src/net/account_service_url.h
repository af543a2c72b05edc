#pragma once

#include <QString>

namespace pelora::net {

// The account service's base address: the product setting, or in development
// builds the environment variable PELORA_ACCOUNT_SERVICE_URL when it is set
// and not empty (the local account service).
QString accountServiceBaseUrl();

}  // namespace pelora::net
