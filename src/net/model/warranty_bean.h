#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include "net/model/json_number.h"

namespace pelora::net {

// The data of the warranty answer.
struct WarrantyBean {
    JsonNumber date;
    bool remark = false;

    // Throws DecodingError for anything but an object with a number "date" and
    // a JSON boolean "remark" (a string "true" is refused).
    static WarrantyBean fromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    bool operator==(const WarrantyBean&) const = default;
};

}  // namespace pelora::net
