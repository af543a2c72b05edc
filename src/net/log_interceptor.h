#pragma once

#include <QLoggingCategory>

#include "net/interceptor.h"

namespace pelora::net {

// The category of the HTTP log ("pelora.net.http"), debug level.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)

// Writes every request, response and error to lcHttp, one entry each, with the
// values of "authorization", "refresh_token" and "password" masked wherever
// they appear: headers, the query, error texts. Passes everything on unchanged.
class LogInterceptor : public Interceptor {
public:
    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;
};

// The entries themselves, for the interceptor and its tests.
QString describeRequest(const RequestOptions& options);
QString describeResponse(const HttpResponse& response);
QString describeError(const HttpError& error);

}  // namespace pelora::net
