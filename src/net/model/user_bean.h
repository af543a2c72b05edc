#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "net/model/json_number.h"

namespace pelora::net {

// The data of the sign-in answer.
struct UserBean {
    JsonNumber userId;  // integer or fractional
    QString nickname;

    // Throws DecodingError for anything but an object with a number "userId"
    // and a text "nickname".
    static UserBean fromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    bool operator==(const UserBean&) const = default;
};

}  // namespace pelora::net
