#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "auth/orvo_auth_credential.h"
#include "auth/orvo_auth_platform.h"
#include "auth/orvo_user.h"
#include "core/stream.h"

namespace pelora::auth {

// The account facade the screens and the router use.
class OrvoAuth {
public:
    OrvoAuth(QString appName, std::shared_ptr<OrvoAuthPlatform> platform);

    const QString& appName() const { return _appName; }
    const std::shared_ptr<OrvoAuthPlatform>& platform() const { return _platform; }

    // The sign-in states as users (none when signed out). All listeners share
    // one upstream subscription, cancelled when the last one leaves.
    core::Stream<std::optional<OrvoUser>> authStateChanges();
    std::optional<OrvoUser> currentUser() const;

    QCoro::Task<OrvoUserCredential> signInWithCredential(OrvoEmailAuthCredential credential);
    QCoro::Task<OrvoUserCredential> createUserWithEmailAndPassword(QString email, QString password);
    QCoro::Task<void> sendPasswordResetEmail(QString email);
    QCoro::Task<void> signOut();

private:
    struct Shared;
    QString _appName;
    std::shared_ptr<OrvoAuthPlatform> _platform;
    std::shared_ptr<Shared> _shared;
};

}  // namespace pelora::auth
