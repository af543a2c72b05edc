#pragma once

#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

#include "auth/orvo_auth_platform.h"
#include "auth/orvo_user_platform.h"
#include "core/event_loop.h"

namespace pelora::net {
class HttpClient;
class UserService;
}  // namespace pelora::net
namespace pelora::platform {
class SecureStore;
}

namespace pelora::auth {

// What the account layer works with. The providers fill it from the container
// (the configured client, the key store, the service's address).
struct AuthDependencies {
    std::shared_ptr<net::HttpClient> client;
    std::shared_ptr<platform::SecureStore> secureStore;
    QString baseUrl;
    // The wait before a sign-out completes: 0, 1 or 2 seconds, equally likely.
    std::function<std::chrono::milliseconds()> signOutWait;
    // The delay between creation and the start-up refresh of the stored sign-in.
    std::chrono::milliseconds startupRefreshDelay{200};
};

std::chrono::milliseconds randomSignOutWait();

// Signs in and out against the account service, keeps the tokens in the key
// store and the client's "authorization" header, and publishes sign-in states
// on the process-wide channel. Create with create(): the start-up refresh is
// scheduled on construction.
class OrvoAuthPlatformImpl : public OrvoAuthPlatform,
                             public std::enable_shared_from_this<OrvoAuthPlatformImpl> {
public:
    static std::shared_ptr<OrvoAuthPlatformImpl> create(AuthDependencies dependencies);
    ~OrvoAuthPlatformImpl() override;

    std::shared_ptr<OrvoUserPlatform> currentUser() const override { return _currentUser; }
    core::Stream<std::shared_ptr<OrvoUserPlatform>> authStateChanges() override;
    QCoro::Task<OrvoUserCredential> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<OrvoUserCredential> createUserWithEmailAndPassword(QString email,
                                                                  QString password) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> signOut() override;

    // With a map, the current user becomes a new user over it; without, nothing changes.
    void setInitialValues(const std::optional<QVariantMap>& values);
    // Renews the access token of the stored sign-in and publishes the user.
    QCoro::Task<void> readAndRefreshUserToken();

private:
    explicit OrvoAuthPlatformImpl(AuthDependencies dependencies);
    std::shared_ptr<OrvoUserPlatformImpl> newUser(QVariantMap values);
    void setAuthorizationHeader(const std::optional<QString>& token);

    AuthDependencies _deps;
    std::shared_ptr<net::UserService> _userService;
    std::shared_ptr<OrvoUserPlatformImpl> _currentUser;
    core::EventLoop::TimerId _startupTimer = 0;
};

}  // namespace pelora::auth
