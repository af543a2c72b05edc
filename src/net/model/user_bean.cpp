/*
 * Converts UserBean to and from a JSON object with "userId" and "nickname". fromJson reads both
 * through the strict readers, so a missing or mistyped member throws DecodingError. toJson writes
 * the same keys back.
 */
#include "net/model/user_bean.h"

#include "net/model/json_reading.h"

namespace pelora::net {

UserBean UserBean::fromJson(const QJsonValue& json) {
    const QJsonObject object = requireObject(json, QStringLiteral("UserBean"));
    return UserBean{requireNumber(object, QStringLiteral("userId")),
                    requireString(object, QStringLiteral("nickname"))};
}

QJsonObject UserBean::toJson() const {
    return QJsonObject{{QStringLiteral("userId"), userId.toJson()},
                       {QStringLiteral("nickname"), nickname}};
}

}  // namespace pelora::net
