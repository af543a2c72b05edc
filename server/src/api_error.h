#pragma once

#include <stdexcept>
#include <string>

#include "result_codes.h"

namespace pelora::account_service {

// A request that ends in a failure envelope: the HTTP status to answer with,
// the envelope code and a message that is safe to show to the caller.
class ApiError : public std::runtime_error {
public:
    ApiError(int httpStatus, ResultCode code, const std::string& message)
        : std::runtime_error(message), _httpStatus(httpStatus), _code(code) {}

    int httpStatus() const { return _httpStatus; }
    ResultCode code() const { return _code; }

    static ApiError badRequest(const std::string& message) {
        return ApiError(400, ResultCode::BadRequest, message);
    }

private:
    int _httpStatus;
    ResultCode _code;
};

}  // namespace pelora::account_service
