#include <QDir>
#include <QStandardPaths>

#include "platform/single_instance.h"

namespace pelora::platform {

// A socket in the user's runtime directory (XDG_RUNTIME_DIR, which Qt checks
// is owned by the user and private): one instance per user, and other users
// cannot reach it. Without a usable runtime directory Qt falls back to a
// private directory of its own.
QString SingleInstanceGuard::serverName(const QString& name) {
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtimeDir).filePath(name);
}

QString SingleInstanceGuard::startLockPath(const QString& name) {
    return serverName(name) + ".lock";
}

}  // namespace pelora::platform
