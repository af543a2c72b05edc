/*
 * Converts WarrantyBean to and from a JSON object with "date" and "remark". fromJson reads both
 * through the strict readers, so a missing or mistyped member throws DecodingError. toJson writes
 * the same keys back.
 */
#include "net/model/warranty_bean.h"

#include "net/model/json_reading.h"

namespace pelora::net {

WarrantyBean WarrantyBean::fromJson(const QJsonValue& json) {
    const QJsonObject object = requireObject(json, QStringLiteral("WarrantyBean"));
    return WarrantyBean{requireNumber(object, QStringLiteral("date")),
                        requireBool(object, QStringLiteral("remark"))};
}

QJsonObject WarrantyBean::toJson() const {
    return QJsonObject{{QStringLiteral("date"), date.toJson()}, {QStringLiteral("remark"), remark}};
}

}  // namespace pelora::net
