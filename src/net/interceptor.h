#pragma once

#include <QCoro/QCoroTask>
#include <variant>

#include "net/http_error.h"
#include "net/http_response.h"
#include "net/request_options.h"

namespace pelora::net {

// What a stage decides about a request: pass it on (possibly changed), answer
// it with a response, or fail it.
struct RequestDecision {
    std::variant<RequestOptions, HttpResponse, HttpError> outcome;
    static RequestDecision next(RequestOptions o) { return {std::move(o)}; }
    static RequestDecision resolve(HttpResponse r) { return {std::move(r)}; }
    static RequestDecision reject(HttpError e) { return {std::move(e)}; }
};

// What a stage decides about a response: pass it on, or fail the request.
struct ResponseDecision {
    std::variant<HttpResponse, HttpError> outcome;
    static ResponseDecision next(HttpResponse r) { return {std::move(r)}; }
    static ResponseDecision reject(HttpError e) { return {std::move(e)}; }
};

// What a stage decides about an error: pass it on, or answer the request with
// a response after all. An answered error ends the chain: the caller gets
// the response.
struct ErrorDecision {
    std::variant<HttpError, HttpResponse> outcome;
    static ErrorDecision next(HttpError e) { return {std::move(e)}; }
    static ErrorDecision resolve(HttpResponse r) { return {std::move(r)}; }
};

// One stage of the client's chain. Requests pass the stages in order, then
// the response or the error passes them in the same order. Every handler passes
// its item on unless a stage overrides it.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestDecision> onRequest(RequestOptions options);
    virtual QCoro::Task<ResponseDecision> onResponse(HttpResponse response);
    virtual QCoro::Task<ErrorDecision> onError(HttpError error);
};

}  // namespace pelora::net
