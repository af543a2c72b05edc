#include "database.h"

#include <climits>

namespace pelora::account_service {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : _db(db) {
    sqlite3_stmt* raw = nullptr;
    // Passing the byte length means the view need not be NUL-terminated; with a null tail pointer,
    // only the first statement in the text is prepared.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        fail(db, "prepare");
    }
    _stmt.reset(raw);
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_stmt.get(), index, value) != SQLITE_OK) fail(_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (value.size() > INT_MAX) throw DatabaseError("bind: text too long");
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end its life as soon as bind
    // returns.
    if (sqlite3_bind_text(_stmt.get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(_db, "bind");
    }
    return *this;
}

bool Statement::step() {
    switch (sqlite3_step(_stmt.get())) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        default:
            // fail never returns, so nothing is needed after the switch; SQLITE_BUSY left over
            // after the busy timeout ends here as an error too.
            fail(_db, "step");
    }
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::columnInt(int index) const {
    return sqlite3_column_int64(_stmt.get(), index);
}

std::string Statement::columnText(int index) const {
    const auto* text = sqlite3_column_text(_stmt.get(), index);
    const int size = sqlite3_column_bytes(_stmt.get(), index);
    // A NULL column gives a null pointer and becomes an empty string; using the byte count keeps
    // embedded NUL bytes.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

Database::Database(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned before the check because SQLite can return one even when opening fails,
    // and that handle must still be closed.
    _db.reset(raw);
    if (rc != SQLITE_OK) fail(raw, "open " + file.string());
    // Waits up to 5 seconds on another connection's lock before reporting busy; foreign_keys is a
    // per-connection setting, so it is set on every open.
    sqlite3_busy_timeout(raw, 5000);
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=NORMAL");
    execute("PRAGMA foreign_keys=ON");
}

void Database::execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(std::string("execute: ") + message);
    }
}

int Database::userVersion() {
    auto stmt = prepare("PRAGMA user_version");
    return stmt.step() ? static_cast<int>(stmt.columnInt(0)) : 0;
}

void Database::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is an int formatted here, never outside input.
    execute(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

Transaction::Transaction(Database& db) : _db(db) {
    // IMMEDIATE takes the write lock at once, so a conflict surfaces here under the busy timeout
    // instead of midway through the work.
    _db.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!_done) {
        try {
            // Errors are swallowed because a destructor must not throw, least of all while
            // unwinding from the exception that skipped commit().
            _db.execute("ROLLBACK");
        } catch (const DatabaseError&) {
        }
    }
}

void Transaction::commit() {
    // _done is set only after COMMIT succeeds, so a failed commit is still rolled back by the
    // destructor.
    _db.execute("COMMIT");
    _done = true;
}

}  // namespace pelora::account_service
