#pragma once

#include <QString>
#include <optional>

namespace pelora::net {

// The "App-Info" header: "Pelora[ <version>] / <OS version> / <host name>
// <locale name> / Qt <Qt version>". Without the version (package information
// not there yet) the first piece is "Pelora" alone.
QString appInfoHeader(const std::optional<QString>& version);

}  // namespace pelora::net
