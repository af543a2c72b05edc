#include "envelope.h"

namespace pelora::account_service {

std::string envelopeBody(ResultCode code, const std::string& message, const nlohmann::json& data) {
    const nlohmann::json body = {
        {"code", static_cast<std::int64_t>(code)}, {"msg", message}, {"data", data}};
    // Stored texts were checked to be UTF-8 on the way in; replacing keeps a
    // stray byte from turning an answer into an exception.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pelora::account_service
