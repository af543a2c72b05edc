#pragma once

#include <QJsonValue>
#include <QString>

#include "net/http_headers.h"
#include "net/request_options.h"

namespace pelora::net {

// A response as the client hands it on: the status, the headers and the body
// decoded as JSON. A body that is not JSON is kept as a JSON string; no body
// at all is an undefined value.
struct HttpResponse {
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
    RequestOptions requestOptions;

    // True when there is a body to decode (JSON null counts as none).
    bool hasData() const { return !data.isUndefined() && !data.isNull(); }
};

}  // namespace pelora::net
