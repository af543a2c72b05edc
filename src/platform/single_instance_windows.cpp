#include <QDir>

#include "platform/single_instance.h"

namespace pelora::platform {

// The pipe "\\.\pipe\<name>". QLocalServer::UserAccessOption gives the pipe a
// security descriptor that admits the current user only, so another user's
// start cannot reach this user's instance.
QString SingleInstanceGuard::serverName(const QString& name) {
    return name;
}

// The user's own temporary directory.
QString SingleInstanceGuard::startLockPath(const QString& name) {
    return QDir::temp().filePath(name + ".lock");
}

}  // namespace pelora::platform
