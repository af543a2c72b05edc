/*
 * Keeps users, hashed tokens and warranties in one SQLite database through a single connection.
 * Every public method takes `_mutex` before it touches `_db`, so calls from many threads run one
 * at a time. The constructor brings the schema up to `kSchemaVersion` through the ordered
 * migration steps before any other call. Tokens are looked up only by their hash together with
 * their kind. Expiry and revocation are judged by the caller for lookups, but inside SQL for
 * consumption.
 */
#include "account_store.h"

#include <array>

namespace pelora::account_service {

namespace {

// Schema steps in order; step i brings the database from version i to i + 1.
// Released steps are never edited, only appended to.
constexpr std::array<const char*, AccountStore::kSchemaVersion> kMigrations = {
    R"sql(
    CREATE TABLE users (
        id INTEGER PRIMARY KEY,
        email TEXT NOT NULL UNIQUE COLLATE NOCASE,
        nickname TEXT NOT NULL,
        password_hash TEXT NOT NULL,
        status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'locked', 'disabled')),
        created_at_ms INTEGER NOT NULL
    );
    CREATE TABLE tokens (
        hash TEXT PRIMARY KEY,
        kind TEXT NOT NULL CHECK (kind IN ('access', 'refresh', 'reset')),
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        expires_at_ms INTEGER NOT NULL,
        revoked INTEGER NOT NULL DEFAULT 0,
        created_at_ms INTEGER NOT NULL
    );
    CREATE INDEX tokens_by_user ON tokens(user_id);
    CREATE INDEX tokens_by_expiry ON tokens(expires_at_ms);
    CREATE TABLE warranties (
        uuid TEXT NOT NULL COLLATE NOCASE,
        serial_number TEXT NOT NULL,
        end_ms INTEGER NOT NULL,
        extended INTEGER NOT NULL,
        PRIMARY KEY (uuid, serial_number)
    );
    )sql",
};

// These strings must match the CHECK on tokens.kind, or inserts fail.
std::string_view kindText(TokenKind kind) {
    switch (kind) {
        case TokenKind::Access:
            return "access";
        case TokenKind::Refresh:
            return "refresh";
        case TokenKind::PasswordReset:
            return "reset";
    }
    return "access";
}

// Column indexes follow the order in kUserColumns. A status text outside the three known values
// reads as Disabled.
UserRecord readUser(const Statement& row) {
    UserRecord user;
    user.id = row.columnInt(0);
    user.email = row.columnText(1);
    user.nickname = row.columnText(2);
    user.passwordHash = row.columnText(3);
    user.status = accountStatusFromText(row.columnText(4)).value_or(AccountStatus::Disabled);
    user.createdAtMs = row.columnInt(5);
    return user;
}

// The trailing space lets callers append "WHERE …" or "ORDER BY …" directly.
constexpr const char* kUserColumns =
    "SELECT id, email, nickname, password_hash, status, created_at_ms FROM users ";

}  // namespace

// These strings must match the CHECK on users.status.
std::string_view toText(AccountStatus status) {
    switch (status) {
        case AccountStatus::Active:
            return "active";
        case AccountStatus::Locked:
            return "locked";
        case AccountStatus::Disabled:
            return "disabled";
    }
    return "disabled";
}

// Returns nothing for any text other than the three exact lowercase names.
std::optional<AccountStatus> accountStatusFromText(std::string_view text) {
    if (text == "active") return AccountStatus::Active;
    if (text == "locked") return AccountStatus::Locked;
    if (text == "disabled") return AccountStatus::Disabled;
    return std::nullopt;
}

AccountStore::AccountStore(const std::filesystem::path& file) : _db(file) {
    migrate();
}

// Runs inside one transaction. For example, a new file has version 0, so with kSchemaVersion 1
// only kMigrations[0] runs before the version is set to 1. A file already at kSchemaVersion runs
// no steps, and a newer file throws before anything changes.
void AccountStore::migrate() {
    std::lock_guard lock(_mutex);
    Transaction tx(_db);
    const int version = _db.userVersion();
    if (version > kSchemaVersion) {
        throw DatabaseError("database schema version " + std::to_string(version) +
                            " is newer than this program (" + std::to_string(kSchemaVersion) + ")");
    }
    // Step i moves the database from version i to i + 1, so only the steps not yet applied run.
    for (int step = version; step < kSchemaVersion; ++step) _db.execute(kMigrations[step]);
    _db.setUserVersion(kSchemaVersion);
    tx.commit();
}

int AccountStore::schemaVersion() {
    std::lock_guard lock(_mutex);
    return _db.userVersion();
}

// The email column uses NOCASE, so this match ignores ASCII case.
std::optional<UserRecord> AccountStore::findUserByEmail(std::string_view email) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(std::string(kUserColumns) + "WHERE email = ?1");
    stmt.bind(1, email);
    if (!stmt.step()) return std::nullopt;
    return readUser(stmt);
}

// Returns nothing when the address already exists in any ASCII case. Otherwise it returns the new
// row id.
std::optional<std::int64_t> AccountStore::addUser(std::string_view email, std::string_view nickname,
                                                  std::string_view passwordHash,
                                                  std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    // ON CONFLICT keeps a duplicate from being an error, so two racing
    // registrations of one address end in one account and one "taken" answer.
    auto stmt = _db.prepare(
        "INSERT INTO users (email, nickname, password_hash, created_at_ms) "
        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (email) DO NOTHING");
    stmt.bind(1, email).bind(2, nickname).bind(3, passwordHash).bind(4, nowMs).run();
    // With DO NOTHING, a duplicate changes zero rows, which is how a taken address is detected
    // here.
    if (_db.changes() == 0) return std::nullopt;
    return _db.lastInsertRowId();
}

std::vector<UserRecord> AccountStore::listUsers() {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(std::string(kUserColumns) + "ORDER BY id");
    std::vector<UserRecord> users;
    while (stmt.step()) users.push_back(readUser(stmt));
    return users;
}

// Returns true when a row with that email exists, even if its status was already the requested
// one.
bool AccountStore::setUserStatus(std::string_view email, AccountStatus status) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare("UPDATE users SET status = ?1 WHERE email = ?2");
    stmt.bind(1, toText(status)).bind(2, email).run();
    return _db.changes() > 0;
}

void AccountStore::setPasswordHash(std::int64_t userId, std::string_view passwordHash) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare("UPDATE users SET password_hash = ?1 WHERE id = ?2");
    stmt.bind(1, passwordHash).bind(2, userId).run();
}

// The hash is the primary key, so storing the same hash twice fails on insert.
void AccountStore::storeToken(std::string_view tokenHash, TokenKind kind, std::int64_t userId,
                              std::int64_t expiresAtMs, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(
        "INSERT INTO tokens (hash, kind, user_id, expires_at_ms, created_at_ms) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    stmt.bind(1, tokenHash).bind(2, kindText(kind)).bind(3, userId).bind(4, expiresAtMs);
    stmt.bind(5, nowMs).run();
}

// Returns the row as stored; expiry and revoked state are left for the caller to judge.
std::optional<TokenRecord> AccountStore::findToken(std::string_view tokenHash, TokenKind kind) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(
        "SELECT user_id, expires_at_ms, revoked FROM tokens WHERE hash = ?1 AND kind = ?2");
    stmt.bind(1, tokenHash).bind(2, kindText(kind));
    if (!stmt.step()) return std::nullopt;
    return TokenRecord{stmt.columnInt(0), stmt.columnInt(1), stmt.columnInt(2) != 0};
}

// Only rows that are not yet revoked are updated, so the count returned is the number newly
// revoked.
int AccountStore::revokeTokens(std::int64_t userId) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare("UPDATE tokens SET revoked = 1 WHERE user_id = ?1 AND revoked = 0");
    stmt.bind(1, userId).run();
    return _db.changes();
}

// A single UPDATE both checks and marks the token, so a code works once. A second call, or one at
// or after expiry, matches no row and returns nothing. run() finishes the statement after the
// returned row has been read.
std::optional<std::int64_t> AccountStore::consumeToken(std::string_view tokenHash, TokenKind kind,
                                                       std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(
        "UPDATE tokens SET revoked = 1 "
        "WHERE hash = ?1 AND kind = ?2 AND revoked = 0 AND expires_at_ms > ?3 "
        "RETURNING user_id");
    stmt.bind(1, tokenHash).bind(2, kindText(kind)).bind(3, nowMs);
    if (!stmt.step()) return std::nullopt;
    const auto userId = stmt.columnInt(0);
    stmt.run();
    return userId;
}

// Tokens expiring exactly at the cutoff are kept.
void AccountStore::purgeTokensExpiredBefore(std::int64_t cutoffMs) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare("DELETE FROM tokens WHERE expires_at_ms < ?1");
    stmt.bind(1, cutoffMs).run();
}

// Writing an existing uuid and serial pair replaces its end time and extended flag.
void AccountStore::putWarranty(std::string_view uuid, std::string_view serialNumber,
                               const WarrantyRecord& warranty) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(
        "INSERT INTO warranties (uuid, serial_number, end_ms, extended) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (uuid, serial_number) DO UPDATE SET "
        "end_ms = excluded.end_ms, extended = excluded.extended");
    stmt.bind(1, uuid).bind(2, serialNumber).bind(3, warranty.endMs);
    stmt.bind(4, std::int64_t{warranty.extended ? 1 : 0}).run();
}

// The uuid matches without regard to ASCII case, while the serial number must match exactly.
std::optional<WarrantyRecord> AccountStore::findWarranty(std::string_view uuid,
                                                         std::string_view serialNumber) {
    std::lock_guard lock(_mutex);
    auto stmt = _db.prepare(
        "SELECT end_ms, extended FROM warranties WHERE uuid = ?1 AND serial_number = ?2");
    stmt.bind(1, uuid).bind(2, serialNumber);
    if (!stmt.step()) return std::nullopt;
    return WarrantyRecord{stmt.columnInt(0), stmt.columnInt(1) != 0};
}

}  // namespace pelora::account_service
