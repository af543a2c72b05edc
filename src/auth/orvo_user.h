#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "auth/orvo_user_platform.h"

namespace pelora::auth {

// The signed-in user, read-only. Copies share the same platform object; two
// users are equal when they are the same platform object.
class OrvoUser {
public:
    explicit OrvoUser(std::shared_ptr<OrvoUserPlatform> platform) : _platform(std::move(platform)) {}

    // Required: throws std::logic_error when the user has no uid.
    QString uid() const;
    std::optional<QString> email() const { return text("email"); }
    std::optional<QString> displayName() const { return text("displayName"); }
    std::optional<QString> refreshToken() const { return text("refreshToken"); }
    std::optional<QString> tenantId() const { return text("tenantId"); }
    std::optional<QString> photoURL() const { return text("photoURL"); }
    std::optional<QString> phoneNumber() const { return text("phoneNumber"); }

    QCoro::Task<QString> getIdToken() const { return _platform->getIdToken(); }
    const std::shared_ptr<OrvoUserPlatform>& platform() const { return _platform; }

    bool operator==(const OrvoUser& other) const { return _platform == other._platform; }

private:
    std::optional<QString> text(const char* key) const;
    std::shared_ptr<OrvoUserPlatform> _platform;
};

}  // namespace pelora::auth
