#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"

namespace pelora::account_service {

enum class AccountStatus { Active, Locked, Disabled };
std::string_view toText(AccountStatus status);
std::optional<AccountStatus> accountStatusFromText(std::string_view text);

enum class TokenKind { Access, Refresh, PasswordReset };

struct UserRecord {
    std::int64_t id = 0;
    std::string email;
    std::string nickname;
    std::string passwordHash;
    AccountStatus status = AccountStatus::Active;
    std::int64_t createdAtMs = 0;
};

struct TokenRecord {
    std::int64_t userId = 0;
    std::int64_t expiresAtMs = 0;
    bool revoked = false;
};

struct WarrantyRecord {
    std::int64_t endMs = 0;
    bool extended = false;
};

// Accounts, token hashes and warranties in one SQLite file. Every method is
// safe to call from the server's worker threads; each holds the lock only for
// its own statements (password hashing happens outside).
class AccountStore {
public:
    // Opens (creating if needed) and migrates the database to the current schema.
    explicit AccountStore(const std::filesystem::path& file);

    static constexpr int kSchemaVersion = 1;
    int schemaVersion();

    std::optional<UserRecord> findUserByEmail(std::string_view email);
    // Returns the new user's id, or nothing when the address is already taken.
    std::optional<std::int64_t> addUser(std::string_view email, std::string_view nickname,
                                        std::string_view passwordHash, std::int64_t nowMs);
    std::vector<UserRecord> listUsers();
    bool setUserStatus(std::string_view email, AccountStatus status);
    void setPasswordHash(std::int64_t userId, std::string_view passwordHash);

    void storeToken(std::string_view tokenHash, TokenKind kind, std::int64_t userId,
                    std::int64_t expiresAtMs, std::int64_t nowMs);
    std::optional<TokenRecord> findToken(std::string_view tokenHash, TokenKind kind);
    // Marks every token of the user revoked; returns how many were live.
    int revokeTokens(std::int64_t userId);
    // Marks a live, unexpired token of the kind revoked and returns its owner:
    // the single use of a reset token.
    std::optional<std::int64_t> consumeToken(std::string_view tokenHash, TokenKind kind,
                                             std::int64_t nowMs);
    // Drops tokens whose expiry lies before the cut-off; they can never be accepted again.
    void purgeTokensExpiredBefore(std::int64_t cutoffMs);

    void putWarranty(std::string_view uuid, std::string_view serialNumber,
                     const WarrantyRecord& warranty);
    std::optional<WarrantyRecord> findWarranty(std::string_view uuid,
                                               std::string_view serialNumber);

private:
    void migrate();

    std::mutex _mutex;
    Database _db;
};

}  // namespace pelora::account_service
