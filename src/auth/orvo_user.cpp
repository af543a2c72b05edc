/*
 * Reads user properties from the platform's map. text() gives none for a missing or null entry,
 * and uid() throws when no value exists.
 */
#include "auth/orvo_user.h"

#include <stdexcept>

namespace pelora::auth {

QString OrvoUser::uid() const {
    const auto value = text("uid");
    if (!value) throw std::logic_error("OrvoUser.uid read from a user without uid");
    return *value;
}

std::optional<QString> OrvoUser::text(const char* key) const {
    const auto it = _platform->values().constFind(QString::fromLatin1(key));
    if (it == _platform->values().constEnd() || it->isNull()) return std::nullopt;
    return it->toString();
}

}  // namespace pelora::auth
