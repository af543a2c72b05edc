/*
 * Converts the service's warranty record to the app's value, formats it as text, and reads stored
 * flags.
 */
#include "auth/warranty.h"

#include "net/model/warranty_bean.h"

namespace pelora::auth {

Warranty Warranty::fromBean(const net::WarrantyBean& bean) {
    return Warranty{bean.date.toInteger(), bean.remark};
}

QString Warranty::toString() const {
    return QStringLiteral("Warranty{date: %1, remake: %2}")
        .arg(date)
        .arg(remake ? QStringLiteral("true") : QStringLiteral("false"));
}

// Compares after lower-casing, so "TRUE" counts while " true" with a space does not.
bool parseBool(const QString& text) { return text.toLower() == QStringLiteral("true"); }

}  // namespace pelora::auth
