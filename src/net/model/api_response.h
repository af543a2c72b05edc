#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

#include "net/model/json_reading.h"

namespace pelora::net {

// The result code of a successful answer.
inline constexpr qint64 kApiSuccessCode = 20000;

// The envelope {"code", "msg", "data"} of every answer of the account service.
// A code other than 20000 is not an error at this level; callers decide.
template <typename T>
struct ApiResponse {
    qint64 code = 0;
    QString msg;
    std::optional<T> data;

    bool operator==(const ApiResponse&) const = default;

    // Throws DecodingError unless `json` is an object with an integer "code"
    // and a text "msg"; "data" absent or null gives none, anything else goes
    // to `decodeData`.
    static ApiResponse fromJson(const QJsonValue& json,
                                const std::function<T(const QJsonValue&)>& decodeData) {
        const QJsonObject object = requireObject(json, QStringLiteral("the response body"));
        ApiResponse response;
        response.code = requireInteger(object, QStringLiteral("code"));
        response.msg = requireString(object, QStringLiteral("msg"));
        const QJsonValue data = object.value(QStringLiteral("data"));
        if (!data.isUndefined() && !data.isNull()) response.data = decodeData(data);
        return response;
    }

    QJsonObject toJson(const std::function<QJsonValue(const T&)>& encodeData) const {
        return QJsonObject{
            {QStringLiteral("code"), code},
            {QStringLiteral("msg"), msg},
            {QStringLiteral("data"), data ? encodeData(*data) : QJsonValue(QJsonValue::Null)}};
    }
};

// The data decoder for answers whose data the caller ignores: the JSON value
// as it came.
inline QJsonValue passThrough(const QJsonValue& value) {
    return value;
}

}  // namespace pelora::net
