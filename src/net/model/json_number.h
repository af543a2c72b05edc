#pragma once

#include <QJsonValue>
#include <QString>
#include <QtGlobal>
#include <variant>

namespace pelora::net {

// A JSON number as sent: an integer, or a number with a fraction. Kept apart
// because their texts differ ("12" and "12.5") and callers store the text.
class JsonNumber {
public:
    JsonNumber() = default;
    explicit JsonNumber(qint64 integer) : _value(integer) {}
    explicit JsonNumber(double fractional) : _value(fractional) {}

    // Only for a JSON number; call isNumber() first.
    static JsonNumber fromJson(const QJsonValue& value);

    bool isInteger() const { return std::holds_alternative<qint64>(_value); }
    double toDouble() const;
    // Truncated toward zero.
    qint64 toInteger() const;
    // Decimal text: "12" for an integer, the shortest exact form for a
    // fraction ("12.5"; "1e+21" for very large ones).
    QString toText() const;
    QJsonValue toJson() const;

    bool operator==(const JsonNumber&) const = default;

private:
    std::variant<qint64, double> _value{qint64{0}};
};

}  // namespace pelora::net
