#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

#include "net/http_client.h"
#include "net/model/api_response.h"
#include "net/model/warranty_bean.h"

namespace pelora::net {

// The device operations of the service.
class DeviceService {
public:
    DeviceService(std::shared_ptr<HttpClient> client, QString baseUrl);

    // GET /app/device/<uuid>/warranty?serialNumber=..; the envelope whatever its code.
    QCoro::Task<ApiResponse<WarrantyBean>> getWarranty(QString uuid, QString serialNumber);

private:
    std::shared_ptr<HttpClient> _client;
    QString _baseUrl;
};

// The UUID as one path segment. A product UUID (hex digits and dashes) goes in
// as it is; anything that could leave the segment or change the path ("/",
// "?", "#", "%", dot segments) is percent-encoded. Empty stays empty.
QString warrantyPathSegment(const QString& uuid);

}  // namespace pelora::net
