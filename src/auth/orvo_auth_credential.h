/*
 * Defines the credential types for signing in: a base holding a provider id and a sign-in method,
 * an e-mail and password subclass, and a small factory that builds the e-mail credential from an
 * address and a password.
 */
#pragma once

#include <QString>

namespace pelora::auth {

// How a user proved who they are.
class OrvoAuthCredential {
public:
    OrvoAuthCredential(QString providerId, QString signInMethod)
        : _providerId(std::move(providerId)), _signInMethod(std::move(signInMethod)) {}
    // Virtual, so a subclass credential can be destroyed through a base pointer.
    virtual ~OrvoAuthCredential() = default;

    const QString& providerId() const { return _providerId; }
    const QString& signInMethod() const { return _signInMethod; }

private:
    QString _providerId;
    QString _signInMethod;
};

// An e-mail address and password; the only way to sign in.
class OrvoEmailAuthCredential : public OrvoAuthCredential {
public:
    // Both the provider id and the sign-in method are fixed to "password"; the credential map that
    // the platform builds after sign-in reports "Pelora" as the provider id instead.
    OrvoEmailAuthCredential(QString email, QString password)
        : OrvoAuthCredential(QStringLiteral("password"), QStringLiteral("password")),
          _email(std::move(email)),
          _password(std::move(password)) {}

    const QString& email() const { return _email; }
    const QString& password() const { return _password; }

private:
    QString _email;
    QString _password;
};

struct OrvoEmailAuthProvider {
    static OrvoEmailAuthCredential credential(QString email, QString password) {
        return OrvoEmailAuthCredential(std::move(email), std::move(password));
    }
};

}  // namespace pelora::auth
