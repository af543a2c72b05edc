#pragma once

#include <QByteArray>
#include <QJsonValue>

#include "net/http_error.h"
#include "net/http_response.h"
#include "net/request_options.h"

class QNetworkReply;

namespace pelora::net {

class ReplyWatchdog;

// A body as JSON: any JSON value, or the text itself when it is not JSON, or
// undefined when it is empty.
QJsonValue decodeBody(const QByteArray& body);

// Turns a finished reply into the response, or the HttpError the client fails
// with. Texts of the network stack quote the address; secrets in it are masked
// before they go into an error.
struct ReplyOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};
ReplyOutcome readReply(QNetworkReply& reply, const ReplyWatchdog& watchdog,
                       const RequestOptions& options);

}  // namespace pelora::net
