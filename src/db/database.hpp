// A thin RAII layer over the SQLite C API.
//
// Every failure of the database layer is thrown as DbError carrying SQLite's own
// message; the dispatcher turns an escaped DbError into the command's error text,
// so commands read as straight-line SQL work. Values are always bound, never pasted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace zarvo {

// Sets SQLite's process-wide options once, before its first use; every connection of this layer
// calls it. Code that opens SQLite directly calls it first.
void configure_sqlite_library() noexcept;

class DbError : public std::runtime_error {
public:
    DbError(std::string message, int code) : std::runtime_error(std::move(message)), code_(code) {}
    // The extended SQLite result code, or 0 for faults of this layer ("Query returned no rows").
    int code() const { return code_; }
    bool is_constraint() const;
    bool is_unique_violation() const;

private:
    int code_;
};

// A value that binds as SQL NULL.
struct Null {};
inline constexpr Null null_value{};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding: index is 1-based, as in SQL "?1".
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, Null);
    template <class T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, null_value);
    }

    // Binds every value in order, starting at ?1.
    template <class... Values>
    Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    int parameter_count() const;
    int column_count() const;

    // Steps once: true when a row is ready, false when the statement is done.
    bool step();
    // Steps a statement that returns no rows (or whose rows are not wanted).
    void run();
    // Steps to the first row; throws "Query returned no rows" when there is none.
    void expect_row();
    void reset();

    bool is_null(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    // The column's text without a copy; valid until the next step, reset or read of the column as another type.
    std::string_view text_view(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::optional<std::int64_t> optional_int64(int column) const;
    std::optional<double> optional_real(int column) const;
    bool boolean(int column) const { return int64(column) != 0; }
    // SQLite's storage class of the column in the current row (SQLITE_INTEGER, ...).
    int column_type(int column) const;

private:
    friend class Database;
    // A statement lent by a connection's cache: reset and given back instead of finalized.
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool* lent) : db_(db), stmt_(stmt), lent_(lent) {}

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool* lent_ = nullptr;  // the cache's mark while the statement is out; nullptr: this object owns it
};

class Database {
public:
    Database();
    // Opens read-write with create, URI names, no-mutex and extended result codes.
    explicit Database(const std::string& path);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file by its plain path, read-only (never created), no-mutex, with extended
    // result codes.
    static Database open_read_only(const std::string& path);

    bool is_open() const { return db_ != nullptr; }
    // The file behind the main database; empty for an in-memory or temporary database.
    std::string file_name() const;
    sqlite3* handle() const { return db_; }

    void set_busy_timeout(int milliseconds);
    // Runs a batch of statements without parameters (schema text, PRAGMA, BEGIN/COMMIT).
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) const { return Statement(db_, sql); }
    // The same statement, prepared once per connection and lent out again on later calls: for
    // the few statements every command runs (the session check, a read's BEGIN and COMMIT), whose
    // preparing costs more than their work. Lent to one user at a time; a second caller while it
    // is out (a nested read of the same text) gets a statement of its own.
    Statement cached(std::string_view sql) const;

    // Prepares, binds the values in order and runs a statement; returns the rows changed.
    template <class... Values>
    std::int64_t execute(std::string_view sql, const Values&... values) {
        Statement statement = prepare(sql);
        statement.bind_all(values...);
        statement.run();
        return changes();
    }

    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;
    bool in_transaction() const;
    // Rolls back a transaction left open by a failed command; never throws.
    void rollback_if_open() noexcept;

    // Sets how much of the file the connection maps into memory and returns the limit it had. A
    // new limit lets go of what was mapped, and the next read maps afresh. Left as it is while a
    // statement still holds mapped pages; a negative limit only asks for the current one.
    std::int64_t set_map_limit(std::int64_t bytes) const noexcept;

private:
    struct StatementCache;

    Database(const std::string& path, int flags);
    void close() noexcept;

    sqlite3* db_ = nullptr;
    // How a statement was prepared changes nothing a command reads, hence usable on a const connection.
    mutable std::unique_ptr<StatementCache> cache_;
};

// While it lives, a connection that maps the file (a pooled reader) reads the file's pages into a
// small page cache of its own instead: for a long scan read once (a year of visits and payments),
// whose mapped pages would count in the program's memory until the map goes, and which a big cache
// would keep in the heap after. The map and the cache come back after. A connection that maps
// nothing (the writer) is left as it is.
class UnmappedReads {
public:
    explicit UnmappedReads(const Database& db);
    ~UnmappedReads();
    UnmappedReads(const UnmappedReads&) = delete;
    UnmappedReads& operator=(const UnmappedReads&) = delete;

private:
    const Database& db_;
    std::int64_t map_limit_;
    std::int64_t cache_size_ = 0;  // the connection's own setting, 0 when it was left alone
};

// Opens a transaction on construction and rolls it back on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace zarvo
