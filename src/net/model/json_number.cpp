/*
 * Keeps a JSON number as a 64-bit integer or a double, as Qt parsed it, and converts it to double,
 * integer, text and JSON without losing that distinction.
 */
#include "net/model/json_number.h"

#include <QLocale>
#include <QVariant>
#include <cmath>
#include <limits>

namespace pelora::net {

JsonNumber JsonNumber::fromJson(const QJsonValue& value) {
    // Qt's parser keeps whole numbers that fit in 64 bits as integers.
    const QVariant v = value.toVariant();
    // E.g. 12 arrives as LongLong and stays an integer; 12.5 arrives as a double.
    if (v.typeId() == QMetaType::LongLong) return JsonNumber(v.toLongLong());
    return JsonNumber(value.toDouble());
}

double JsonNumber::toDouble() const {
    return isInteger() ? static_cast<double>(std::get<qint64>(_value)) : std::get<double>(_value);
}

qint64 JsonNumber::toInteger() const {
    if (isInteger()) return std::get<qint64>(_value);
    const double d = std::trunc(std::get<double>(_value));
    // Out of range saturates instead of being undefined behaviour.
    if (std::isnan(d)) return 0;
    // The bound is the qint64 limit as a double; e.g. 1e19 gives the maximum and -1e19 the
    // minimum.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

QString JsonNumber::toText() const {
    if (isInteger()) return QString::number(std::get<qint64>(_value));
    // The fewest digits that read back to the same double, e.g. 0.1 prints "0.1", not a longer
    // expansion.
    return QString::number(std::get<double>(_value), 'g', QLocale::FloatingPointShortest);
}

QJsonValue JsonNumber::toJson() const {
    if (isInteger()) return QJsonValue(std::get<qint64>(_value));
    return QJsonValue(std::get<double>(_value));
}

}  // namespace pelora::net
