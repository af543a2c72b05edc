/*
 * Builds the GET request for one device's warranty and decodes the service's answer into an
 * envelope holding a WarrantyBean.
 */
#include "net/device_service.h"

#include <QUrl>

namespace pelora::net {

QString warrantyPathSegment(const QString& uuid) {
    // The "." argument forces dots to be encoded as well, so "../x" becomes "%2E%2E%2Fx" and
    // cannot form a dot segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(uuid, QByteArray(), "."));
}

DeviceService::DeviceService(std::shared_ptr<HttpClient> client, QString baseUrl)
    : _client(std::move(client)), _baseUrl(std::move(baseUrl)) {}

QCoro::Task<ApiResponse<WarrantyBean>> DeviceService::getWarranty(QString uuid,
                                                                  QString serialNumber) {
    Request request;
    request.method = QStringLiteral("GET");
    request.path =
        QStringLiteral("/app/device/") + warrantyPathSegment(uuid) + QStringLiteral("/warranty");
    request.queryParameters.emplace_back(QStringLiteral("serialNumber"), serialNumber);
    request.baseUrl = _baseUrl;
    const auto response = co_await _client->request(std::move(request));
    // Only the body is read here; WarrantyBean::fromJson decodes the payload inside the envelope.
    co_return ApiResponse<WarrantyBean>::fromJson(response.data, &WarrantyBean::fromJson);
}

}  // namespace pelora::net
