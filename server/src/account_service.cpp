#include "account_service.h"

#include <algorithm>
#include <cctype>

#include "api_error.h"
#include "email_address.h"
#include "tokens.h"

namespace pelora::account_service {

namespace {

// Sign-in purges expired tokens at most once per this interval, which is one hour in milliseconds.
constexpr std::int64_t kPurgeIntervalMs = 60 * 60 * 1000;

// Counts code points rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx). For
// example, "pässwort" is 9 bytes but has a length of 8.
std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Unknown addresses and wrong passwords get this same answer, so a caller cannot tell which of the
// two failed.
ApiError wrongCredentials() {
    return ApiError(200, ResultCode::WrongCredentials, "Email or password is wrong");
}

}  // namespace

// Both limiters read the same clock and window but enforce different limits. The config, store and
// clock are held by reference and must outlive the service.
AccountService::AccountService(const ServiceConfig& config, AccountStore& store, const Clock& clock)
    : _config(config),
      _store(store),
      _clock(clock),
      _hasher(config.argon2),
      _outbox(config.outboxDir()),
      _perClient(clock, config.rateLimits.perClient, config.rateLimits.windowMs),
      _perAddress(clock, config.rateLimits.perAddress, config.rateLimits.windowMs) {}

void AccountService::checkRate(RateLimiter& limiter, std::string_view endpoint,
                               std::string_view key) {
    std::string bucket(endpoint);
    bucket += '|';
    bucket += key;
    if (!limiter.tryAcquire(bucket)) {
        throw ApiError(429, ResultCode::TooManyRequests, "Too many requests, try again later");
    }
}

void AccountService::checkEmail(std::string_view email) const {
    if (!isValidEmailAddress(email)) {
        throw ApiError(200, ResultCode::MalformedEmail, "Not a valid email address");
    }
}

// The minimum length is counted in code points, so multi-byte characters count once each.
void AccountService::checkNewPassword(std::string_view password) const {
    if (utf8Length(password) < _config.minPasswordLength) {
        throw ApiError(200, ResultCode::RegistrationRejected,
                       "The password must have at least " +
                           std::to_string(_config.minPasswordLength) + " characters");
    }
}

// The caller gets the raw token, and only its hash goes to the store. The expiry is the current
// clock reading plus the lifetime.
std::string AccountService::issueToken(TokenKind kind, std::int64_t userId,
                                       std::int64_t lifetimeMs) {
    const auto now = _clock.nowMs();
    auto token = generateToken();
    _store.storeToken(hashToken(token), kind, userId, now + lifetimeMs, now);
    return token;
}

// While the stored time is 0, the first call purges. After that, only the thread whose
// compare-exchange succeeds runs a purge once an hour has passed; every other thread returns
// without purging.
void AccountService::purgeExpiredTokensNowAndThen() {
    const auto now = _clock.nowMs();
    auto last = _lastPurgeMs.load();
    if (now - last < kPurgeIntervalMs || !_lastPurgeMs.compare_exchange_strong(last, now)) return;
    // Expired tokens are kept for a day so that their owners still get the
    // precise "expired" answer instead of "unknown" right after expiry.
    _store.purgeTokensExpiredBefore(now - 24 * 60 * 60 * 1000);
}

// Both rate checks run before any lookup, so guesses against unknown addresses are limited too.
// The per-address key is the lowercased email.
SignIn AccountService::signIn(std::string_view client, std::string_view email,
                              std::string_view password) {
    checkRate(_perClient, "login", client);
    checkRate(_perAddress, "login", lowerAscii(email));
    checkEmail(email);
    const auto user = _store.findUserByEmail(email);
    if (!user) {
        // A verify is still run for an unknown address, so that path does the same hashing work as
        // a wrong password.
        _hasher.verifyAgainstDummy(password);
        throw wrongCredentials();
    }
    if (!_hasher.verify(user->passwordHash, password)) throw wrongCredentials();
    // The status is told only to someone who knows the password, so that it
    // does not reveal which addresses have accounts.
    if (user->status != AccountStatus::Active) {
        throw ApiError(200, ResultCode::AccountLocked, "This account is locked");
    }
    // Purging is driven by sign-ins; it has no timer of its own.
    purgeExpiredTokensNowAndThen();
    // Each sign-in stores one new access token and one new refresh token, each with its own
    // configured lifetime.
    return SignIn{*user, issueToken(TokenKind::Access, user->id, _config.accessTokenLifetimeMs),
                  issueToken(TokenKind::Refresh, user->id, _config.refreshTokenLifetimeMs)};
}

// The password is hashed before the insert. A taken address, matched without regard to ASCII case,
// is answered with EmailAlreadyRegistered.
void AccountService::registerAccount(std::string_view client, std::string_view email,
                                     std::string_view nickname, std::string_view password) {
    checkRate(_perClient, "register", client);
    checkRate(_perAddress, "register", lowerAscii(email));
    checkEmail(email);
    checkNewPassword(password);
    const auto hash = _hasher.hash(password);
    if (!_store.addUser(email, nickname, hash, _clock.nowMs())) {
        throw ApiError(200, ResultCode::EmailAlreadyRegistered, "This email is already registered");
    }
}

// Returns quietly for a missing or inactive account, so the caller sees the same outcome as when a
// mail is written.
void AccountService::requestPasswordReset(std::string_view client, std::string_view email) {
    checkRate(_perClient, "mail", client);
    checkRate(_perAddress, "mail", lowerAscii(email));
    checkEmail(email);
    const auto user = _store.findUserByEmail(email);
    if (!user || user->status != AccountStatus::Active) return;
    const auto token = issueToken(TokenKind::PasswordReset, user->id, _config.resetTokenLifetimeMs);
    // Integer division gives whole minutes, for example 1'800'000 ms becomes 30.
    const auto minutes = _config.resetTokenLifetimeMs / 60'000;
    MailMessage mail;
    mail.from = _config.mailFrom;
    mail.to = user->email;
    mail.subject = "Reset your Pelora password";
    mail.body =
        "Hello " + user->nickname +
        ",\n\n"
        "someone asked to reset the password of your Pelora account.\n"
        "Your single-use reset code, valid for " +
        std::to_string(minutes) + " minutes, is:\n\n    " + token +
        "\n\nThe operator of this service sets a new password with:\n\n"
        "    pelora-account-service reset-password --token <code> --password <new password>\n\n"
        "If you did not ask for this, ignore this mail; your password stays as it is.\n";
    _outbox.send(mail, _clock.nowMs());
}

// Only the per-client limit applies here. An unknown token is answered with SignInRequired, while
// a revoked or expired one gets RefreshTokenExpired.
std::string AccountService::refreshAccessToken(std::string_view client,
                                               std::string_view refreshToken) {
    checkRate(_perClient, "refresh", client);
    if (refreshToken.empty()) {
        throw ApiError(401, ResultCode::SignInRequired, "A refresh token is required");
    }
    const auto record = _store.findToken(hashToken(refreshToken), TokenKind::Refresh);
    if (!record) throw ApiError(401, ResultCode::SignInRequired, "Unknown refresh token");
    if (record->revoked || record->expiresAtMs <= _clock.nowMs()) {
        throw ApiError(401, ResultCode::RefreshTokenExpired, "Expired, sign in again");
    }
    return issueToken(TokenKind::Access, record->userId, _config.accessTokenLifetimeMs);
}

// A revoked token gets SignInRequired and an expired one gets AccessTokenExpired. An expiry equal
// to the current time already counts as expired.
std::int64_t AccountService::authenticate(std::string_view accessToken) {
    if (accessToken.empty()) {
        throw ApiError(401, ResultCode::SignInRequired, "Sign in is required");
    }
    const auto record = _store.findToken(hashToken(accessToken), TokenKind::Access);
    if (!record || record->revoked) {
        throw ApiError(401, ResultCode::SignInRequired, "Sign in is required");
    }
    if (record->expiresAtMs <= _clock.nowMs()) {
        throw ApiError(401, ResultCode::AccessTokenExpired, "Token is expired");
    }
    return record->userId;
}

// The user id from authenticate is not compared with the warranty, so any live access token can
// look up any uuid and serial pair.
std::optional<WarrantyRecord> AccountService::warranty(std::string_view accessToken,
                                                       std::string_view uuid,
                                                       std::string_view serialNumber) {
    authenticate(accessToken);
    return _store.findWarranty(uuid, serialNumber);
}

// Unlike registerAccount, this path has no rate limits and returns the new user's id.
std::int64_t AccountService::addAccount(std::string_view email, std::string_view nickname,
                                        std::string_view password) {
    checkEmail(email);
    checkNewPassword(password);
    const auto id = _store.addUser(email, nickname, _hasher.hash(password), _clock.nowMs());
    if (!id) {
        throw ApiError(200, ResultCode::EmailAlreadyRegistered, "This email is already registered");
    }
    return *id;
}

// Hashing runs before the token is consumed, so a password that is too short leaves the reset code
// usable. After the code is used, every token of the user is revoked.
void AccountService::resetPassword(std::string_view resetToken, std::string_view newPassword) {
    checkNewPassword(newPassword);
    const auto hash = _hasher.hash(newPassword);
    const auto userId =
        _store.consumeToken(hashToken(resetToken), TokenKind::PasswordReset, _clock.nowMs());
    if (!userId) {
        throw ApiError(400, ResultCode::BadRequest, "The reset code is unknown, used or expired");
    }
    _store.setPasswordHash(*userId, hash);
    _store.revokeTokens(*userId);
}

// Returns false when no account has that email. When the new status is not active, every session
// of the account is also revoked.
bool AccountService::setAccountStatus(std::string_view email, AccountStatus status) {
    if (!_store.setUserStatus(email, status)) return false;
    if (status != AccountStatus::Active) revokeSessions(email);
    return true;
}

// The email is matched without regard to ASCII case, following the store's lookup.
bool AccountService::revokeSessions(std::string_view email) {
    const auto user = _store.findUserByEmail(email);
    if (!user) return false;
    _store.revokeTokens(user->id);
    return true;
}

}  // namespace pelora::account_service
