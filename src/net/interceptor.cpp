/*
 * Default handlers: each passes its item on unchanged, so a stage overrides only the phases it
 * handles.
 */
#include "net/interceptor.h"

namespace pelora::net {

QCoro::Task<RequestDecision> Interceptor::onRequest(RequestOptions options) {
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> Interceptor::onResponse(HttpResponse response) {
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> Interceptor::onError(HttpError error) {
    co_return ErrorDecision::next(std::move(error));
}

}  // namespace pelora::net
