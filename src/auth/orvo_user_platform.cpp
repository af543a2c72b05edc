/*
 * Keeps a user's properties and gets a fresh access token through the user service. The auth
 * platform is held weakly, so a user object does not keep it alive.
 */
#include "auth/orvo_user_platform.h"

#include <stdexcept>

#include "auth/orvo_auth_platform_impl.h"
#include "net/user_service.h"

namespace pelora::auth {

OrvoUserPlatformImpl::OrvoUserPlatformImpl(std::weak_ptr<OrvoAuthPlatformImpl> auth,
                                           std::shared_ptr<net::UserService> userService,
                                           QVariantMap values)
    : _auth(std::move(auth)), _userService(std::move(userService)), _values(std::move(values)) {}

QCoro::Task<QString> OrvoUserPlatformImpl::getIdToken() {
    auto auth = _auth.lock();
    auto current = auth ? auth->currentUser() : nullptr;
    // The refresh token comes from the auth platform's current user, not from this object, so an
    // older user object still asks with the live sign-in.
    if (!current) throw std::logic_error("getIdToken needs a current user");
    const QVariant stored = current->values().value(QStringLiteral("refreshToken"));
    const std::optional<QString> refreshToken =
        stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
    auto userService = _userService;  // outlives this object during the request
    const auto result = co_await userService->refreshToken(refreshToken);
    co_return result.response.headers.value(QStringLiteral("authorization")).value_or(QString());
}

}  // namespace pelora::auth
