/*
 * Reads typed members out of JSON objects strictly. Each require function first looks the key up
 * through member, which throws DecodingError when the key is absent. It then checks the JSON type
 * and, on a mismatch, calls wrongType, which throws with the key, the name of the type found and
 * the type expected. jsonTypeName supplies the wording for every such message. No reader converts
 * a value of one JSON type into another.
 */
#include "net/model/json_reading.h"

#include <QVariant>

#include "net/model/decoding_error.h"

namespace pelora::net {
namespace {

// Tells a missing key apart from one holding null: a null member is returned here, and the
// caller's type check then reports it as "is null, not a string".
QJsonValue member(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(QStringLiteral("member \"%1\" is missing").arg(key));
    return *it;
}

[[noreturn]] void wrongType(const QString& key, const QJsonValue& value, const char* expected) {
    throw DecodingError(QStringLiteral("member \"%1\" is %2, not %3")
                            .arg(key, jsonTypeName(value), QLatin1String(expected)));
}

}  // namespace

// Undefined, which QJsonObject lookups give for a missing key, falls out of the switch and is
// named "absent".
QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("absent");
}

QJsonObject requireObject(const QJsonValue& value, const QString& what) {
    if (!value.isObject())
        throw DecodingError(
            QStringLiteral("%1 is %2, not an object").arg(what, jsonTypeName(value)));
    return value.toObject();
}

QString requireString(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value.isString()) wrongType(key, value, "a string");
    return value.toString();
}

bool requireBool(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value.isBool()) wrongType(key, value, "a boolean");
    return value.toBool();
}

JsonNumber requireNumber(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value.isDouble()) wrongType(key, value, "a number");
    return JsonNumber::fromJson(value);
}

// Both the JSON type and JsonNumber's isInteger must hold, so 3.5 is refused with "is a number,
// not an integer". wrongType never returns, so toInteger only sees accepted values.
qint64 requireInteger(const QJsonObject& object, const QString& key) {
    const auto value = member(object, key);
    if (!value.isDouble() || !JsonNumber::fromJson(value).isInteger())
        wrongType(key, value, "an integer");
    return value.toInteger();
}

}  // namespace pelora::net
