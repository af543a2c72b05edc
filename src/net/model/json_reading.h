#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "net/model/json_number.h"

namespace pelora::net {

// Strict readers of JSON members: each throws DecodingError when the member
// is missing or of another JSON type, and never converts between types.
QString jsonTypeName(const QJsonValue& value);
QJsonObject requireObject(const QJsonValue& value, const QString& what);
QString requireString(const QJsonObject& object, const QString& key);
bool requireBool(const QJsonObject& object, const QString& key);
JsonNumber requireNumber(const QJsonObject& object, const QString& key);
qint64 requireInteger(const QJsonObject& object, const QString& key);

}  // namespace pelora::net
