#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include <QCoro/QCoroTask>

namespace pelora::net {
class UserService;
}

namespace pelora::auth {

class OrvoAuthPlatformImpl;

// The platform side of a user: a map of its properties ("uid", "email",
// "displayName", "refreshToken", ...).
class OrvoUserPlatform {
public:
    virtual ~OrvoUserPlatform() = default;
    virtual const QVariantMap& values() const = 0;
    // A new access token obtained with the refresh token of the signed-in user.
    virtual QCoro::Task<QString> getIdToken() = 0;
};

class OrvoUserPlatformImpl : public OrvoUserPlatform {
public:
    OrvoUserPlatformImpl(std::weak_ptr<OrvoAuthPlatformImpl> auth,
                         std::shared_ptr<net::UserService> userService, QVariantMap values);

    const QVariantMap& values() const override { return _values; }
    // Uses the refresh token of the auth platform's current user (which must
    // exist); the "authorization" header of the answer, or the empty text when
    // it has none. The envelope's code is not examined.
    QCoro::Task<QString> getIdToken() override;

private:
    std::weak_ptr<OrvoAuthPlatformImpl> _auth;
    std::shared_ptr<net::UserService> _userService;
    QVariantMap _values;
};

}  // namespace pelora::auth
