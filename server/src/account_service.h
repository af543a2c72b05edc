#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account_store.h"
#include "clock.h"
#include "mail_outbox.h"
#include "password_hasher.h"
#include "rate_limiter.h"
#include "service_config.h"

namespace pelora::account_service {

struct SignIn {
    UserRecord user;
    std::string accessToken;
    std::string refreshToken;
};

// What the account service does, apart from HTTP: every failure is an ApiError
// carrying the answer's status and code. Safe to call from many threads.
class AccountService {
public:
    AccountService(const ServiceConfig& config, AccountStore& store, const Clock& clock);

    // `client` identifies the caller for rate limiting (its network address).
    SignIn signIn(std::string_view client, std::string_view email, std::string_view password);
    void registerAccount(std::string_view client, std::string_view email, std::string_view nickname,
                         std::string_view password);
    // Writes a reset mail when the address has an active account; answers the
    // same either way.
    void requestPasswordReset(std::string_view client, std::string_view email);
    // Returns a new access token for a live refresh token.
    std::string refreshAccessToken(std::string_view client, std::string_view refreshToken);
    // The owner of a live access token.
    std::int64_t authenticate(std::string_view accessToken);
    std::optional<WarrantyRecord> warranty(std::string_view accessToken, std::string_view uuid,
                                           std::string_view serialNumber);

    // Operator paths.
    std::int64_t addAccount(std::string_view email, std::string_view nickname,
                            std::string_view password);
    // Uses a reset token once: sets the password and signs out every session.
    void resetPassword(std::string_view resetToken, std::string_view newPassword);
    // Any status other than active also ends every session of the account.
    bool setAccountStatus(std::string_view email, AccountStatus status);
    // Ends every session of the account; false when there is no such account.
    bool revokeSessions(std::string_view email);

private:
    void checkRate(RateLimiter& limiter, std::string_view endpoint, std::string_view key);
    void checkEmail(std::string_view email) const;
    void checkNewPassword(std::string_view password) const;
    std::string issueToken(TokenKind kind, std::int64_t userId, std::int64_t lifetimeMs);
    void purgeExpiredTokensNowAndThen();

    const ServiceConfig& _config;
    AccountStore& _store;
    const Clock& _clock;
    PasswordHasher _hasher;
    MailOutbox _outbox;
    RateLimiter _perClient;
    RateLimiter _perAddress;
    std::atomic<std::int64_t> _lastPurgeMs{0};
};

}  // namespace pelora::account_service
