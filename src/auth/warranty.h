#pragma once

#include <QString>
#include <QtGlobal>

namespace pelora::net {
struct WarrantyBean;
}

namespace pelora::auth {

// The warranty of this PC: its end as milliseconds since 1970-01-01 UTC, and
// whether it has been extended.
struct Warranty {
    qint64 date = 0;
    bool remake = false;

    // The date truncated toward zero; `remark` becomes `remake`.
    static Warranty fromBean(const net::WarrantyBean& bean);

    QString toString() const;
    bool operator==(const Warranty&) const = default;
};

// "true" in any letter case is true; every other text is false.
bool parseBool(const QString& text);

}  // namespace pelora::auth
