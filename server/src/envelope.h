#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "result_codes.h"

namespace pelora::account_service {

// The body of every answer: {"code", "msg", "data"}, with "data" null when there is none.
std::string envelopeBody(ResultCode code, const std::string& message,
                         const nlohmann::json& data = nullptr);

}  // namespace pelora::account_service
