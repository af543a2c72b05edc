#pragma once

#include "net/http_response.h"
#include "net/model/api_response.h"

namespace pelora::net {

// A decoded envelope together with the raw response it came in, for callers
// that read response headers (the tokens travel in headers).
template <typename T>
struct ApiResult {
    ApiResponse<T> data;
    HttpResponse response;
};

}  // namespace pelora::net
