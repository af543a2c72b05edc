/*
 * Holds the result of a sign-in or registration. OrvoUserCredential is a value wrapper over a
 * shared OrvoUserCredentialPlatform, so copies see the same credential, user and extra
 * information. The platform object is filled once in its constructor and only read afterwards.
 */
#pragma once

#include <QVariantMap>
#include <memory>
#include <optional>

#include "auth/orvo_auth_credential.h"
#include "auth/orvo_user.h"

namespace pelora::auth {

// Extra details of a sign-in; the optional fields are set only when the result map carries their
// keys.
struct AdditionalUserInfo {
    bool isNewUser = false;
    QVariantMap profile;
    std::optional<QString> providerId;
    std::optional<QString> username;
};

// The platform side of a sign-in or registration result, built from a map
// with the optional keys "authCredential", "user" and "additionalUserInfo".
class OrvoUserCredentialPlatform {
public:
    OrvoUserCredentialPlatform(const QVariantMap& map, std::shared_ptr<OrvoUserPlatform> user);

    const std::optional<OrvoAuthCredential>& credential() const { return _credential; }
    const std::shared_ptr<OrvoUserPlatform>& user() const { return _user; }
    const std::optional<AdditionalUserInfo>& additionalUserInfo() const { return _additionalUserInfo; }

private:
    std::optional<OrvoAuthCredential> _credential;
    std::shared_ptr<OrvoUserPlatform> _user;
    std::optional<AdditionalUserInfo> _additionalUserInfo;
};

class OrvoUserCredential {
public:
    // Empty: no credential, user or additional information.
    OrvoUserCredential() : _platform(std::make_shared<OrvoUserCredentialPlatform>(QVariantMap{}, nullptr)) {}
    explicit OrvoUserCredential(std::shared_ptr<OrvoUserCredentialPlatform> platform)
        : _platform(std::move(platform)) {}

    const std::optional<OrvoAuthCredential>& credential() const { return _platform->credential(); }
    // A null platform user means the result has no user, so none is returned rather than an
    // OrvoUser over a null pointer.
    std::optional<OrvoUser> user() const {
        if (!_platform->user()) return std::nullopt;
        return OrvoUser(_platform->user());
    }
    const std::optional<AdditionalUserInfo>& additionalUserInfo() const {
        return _platform->additionalUserInfo();
    }

private:
    std::shared_ptr<OrvoUserCredentialPlatform> _platform;
};

}  // namespace pelora::auth
