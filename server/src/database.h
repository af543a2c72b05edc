#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelora::account_service {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement. Values are always bound, never spliced into SQL text.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&&) = default;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view value);

    // Advances to the next row; false when there is none left.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t columnInt(int index) const;
    std::string columnText(int index) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    sqlite3* _db;
    std::unique_ptr<sqlite3_stmt, Finalizer> _stmt;
};

// An open SQLite database in WAL mode with foreign keys on.
class Database {
public:
    explicit Database(const std::filesystem::path& file);

    Statement prepare(std::string_view sql) { return Statement(_db.get(), sql); }
    // For fixed schema text only; it takes no parameters.
    void execute(const char* sql);
    std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(_db.get()); }
    int changes() const { return sqlite3_changes(_db.get()); }

    int userVersion();
    void setUserVersion(int version);

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> _db;
};

// Runs execute("BEGIN IMMEDIATE") and rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& _db;
    bool _done = false;
};

}  // namespace pelora::account_service
