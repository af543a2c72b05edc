#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "auth/orvo_user_credential.h"
#include "core/stream.h"

namespace pelora::auth {

// The operations behind the OrvoAuth facade.
class OrvoAuthPlatform {
public:
    virtual ~OrvoAuthPlatform() = default;

    virtual std::shared_ptr<OrvoUserPlatform> currentUser() const = 0;
    // A confirmed current user first (one with a non-empty uid), then every
    // sign-in state sent afterwards: a user, none, or an error.
    virtual core::Stream<std::shared_ptr<OrvoUserPlatform>> authStateChanges() = 0;
    virtual QCoro::Task<OrvoUserCredential> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<OrvoUserCredential> createUserWithEmailAndPassword(QString email,
                                                                          QString password) = 0;
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<void> signOut() = 0;
};

}  // namespace pelora::auth
