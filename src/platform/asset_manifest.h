#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace pelora::platform {

// The keys of the asset manifest (a JSON object), in the order in which the
// file lists them. QJsonObject sorts its keys, and the order of the manifest
// is the order in which its assets are used, so the keys are read from the
// text itself. A key written twice counts once, at its first place.
// None when the text is not a JSON object.
std::optional<QStringList> assetManifestKeys(const QByteArray& json);

}  // namespace pelora::platform
