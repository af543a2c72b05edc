#pragma once

#include <cstdint>

namespace pelora::account_service {

// Codes carried in the "code" member of every answer envelope. The 3xxxx and
// 40100 codes are the ones the app reads; 40000 and the 5xxxx codes are this
// service's own and reach the app only as plain messages.
enum class ResultCode : std::int64_t {
    Success = 20000,
    WrongCredentials = 30301,
    EmailAlreadyRegistered = 30302,
    AccountLocked = 30303,
    MalformedEmail = 30304,
    RefreshTokenExpired = 30305,
    AccessTokenExpired = 30306,
    RegistrationRejected = 30307,
    SignInRequired = 30308,
    BadRequest = 40000,
    NotFound = 40400,
    TooManyRequests = 40100,
    InternalError = 50000,
};

}  // namespace pelora::account_service
