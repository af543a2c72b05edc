/*
 * Turns a sign-in result map into the credential platform's fields, with the user passed in
 * separately.
 */
#include "auth/orvo_user_credential.h"

namespace pelora::auth {

OrvoUserCredentialPlatform::OrvoUserCredentialPlatform(const QVariantMap& map,
                                                       std::shared_ptr<OrvoUserPlatform> user)
    : _user(std::move(user)) {
    const auto credential = map.value(QStringLiteral("authCredential"));
    // A missing key leaves the field empty; absent inner keys convert to empty text.
    if (credential.isValid()) {
        const auto m = credential.toMap();
        _credential.emplace(m.value(QStringLiteral("providerId")).toString(),
                            m.value(QStringLiteral("signInMethod")).toString());
    }
    const auto info = map.value(QStringLiteral("additionalUserInfo"));
    if (info.isValid()) {
        const auto m = info.toMap();
        AdditionalUserInfo additional;
        additional.isNewUser = m.value(QStringLiteral("isNewUser")).toBool();
        additional.profile = m.value(QStringLiteral("profile")).toMap();
        // providerId and username stay empty unless their keys are present, whereas isNewUser and
        // profile default to false and an empty map.
        if (m.contains(QStringLiteral("providerId")))
            additional.providerId = m.value(QStringLiteral("providerId")).toString();
        if (m.contains(QStringLiteral("username")))
            additional.username = m.value(QStringLiteral("username")).toString();
        _additionalUserInfo = std::move(additional);
    }
}

}  // namespace pelora::auth
