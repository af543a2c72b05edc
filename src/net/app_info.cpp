#include "net/app_info.h"

#include <QLocale>
#include <QSysInfo>

#include "pelora/product_settings.h"

namespace pelora::net {

QString appInfoHeader(const std::optional<QString>& version) {
    QString value = QString::fromUtf8(product::kApplicationName);
    if (version) value += u' ' + *version;
    value += QStringLiteral(" / ") + QSysInfo::prettyProductName();
    value += QStringLiteral(" / ") + QSysInfo::machineHostName() + u' ' + QLocale::system().name();
    // The UI runtime and the version of the runtime the client is built on.
    value += QStringLiteral(" / Qt ") + QString::fromLatin1(qVersion());
    return value;
}

}  // namespace pelora::net
