/*
 * Wraps SQLite connections, prepared statements and transactions in owning objects that report
 * errors by throwing DbError. A Database hands out statements either compiled afresh, each owning
 * its handle, or lent from a cache keyed by SQL text and given back on destruction. Callers bind
 * values, step, and read the columns of the current row. A Transaction takes the write lock at its
 * start and rolls back unless its commit succeeded. UnmappedReads turns memory mapping off and
 * shrinks the page cache of a connection for as long as it lives.
 */
#include "db/database.hpp"

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace zarvo {

void configure_sqlite_library() noexcept {
    static std::once_flag configured;
    std::call_once(configured, [] {
        // By default SQLite counts every allocation of every connection under one lock of the
        // whole process, so reads on the pool's connections queued on each other's mallocs:
        // eight dashboards at once gave twice one dashboard's throughput, each read's processor
        // time doubled. Nothing here reads the counts. Refused (and harmless) once the library
        // has started, hence before the first connection of the process.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

namespace {

// Before main: a library used by the program's other parts (WebKit keeps databases of its own)
// may start SQLite before the first connection of ours.
[[maybe_unused]] const bool library_configured = (configure_sqlite_library(), true);

[[noreturn]] void throw_db_error(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DbError(message ? message : sqlite3_errstr(code), code);
}

void check(sqlite3* db, int code) {
    if (code != SQLITE_OK) throw_db_error(db, code);
}

}  // namespace

// Extended codes keep the primary code in their low byte: a unique violation is 2067, and 2067 &
// 0xff is 19, SQLITE_CONSTRAINT.
bool DbError::is_constraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }

bool DbError::is_unique_violation() const {
    return code_ == SQLITE_CONSTRAINT_UNIQUE || code_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db), stmt_(nullptr) {
    if (!db_) throw DbError("database is not open", SQLITE_MISUSE);
    const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (code != SQLITE_OK) {
        // A constructor that throws never gets its destructor run, so the handle is released here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw_db_error(db_, code);
    }
}

// A null lent_ means this object owns the handle and finalizes it. Otherwise the handle belongs to
// the cache, so the Database must not have been closed before this runs.
Statement::~Statement() {
    if (!lent_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // Back to the cache as good as new: no row held, which would keep a read open, and no value bound.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *lent_ = false;
}

// Both pointers are cleared in the source, so its destructor finalizes nothing and does not mark a
// cache entry free that the new object still uses.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), lent_(other.lent_) {
    other.stmt_ = nullptr;
    other.lent_ = nullptr;
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may go away right after the
// call.
Statement& Statement::bind(int index, std::string_view value) {
    check(db_, sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, Null) {
    check(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

bool Statement::step() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    throw_db_error(db_, code);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::expect_row() {
    if (!step()) throw DbError("Query returned no rows", 0);
}

// The code from sqlite3_reset is ignored, as it repeats the error of the last step, which step()
// has already thrown.
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
    // The text is asked for before its length: this call may convert the value, and the byte count
    // has to be that of the converted text. NULL comes back as an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!bytes) return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

// The view points into SQLite's own memory and ends with the next step, reset or destruction of
// the statement; text() gives a copy to keep.
std::string_view Statement::text_view(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!bytes) return {};
    return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optional_int64(int column) const {
    if (is_null(column)) return std::nullopt;
    return int64(column);
}

std::optional<double> Statement::optional_real(int column) const {
    if (is_null(column)) return std::nullopt;
    return real(column);
}

// ---- Database ----

struct Database::StatementCache {
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool lent = false;
    };
    // Node-based: an entry's address, which a lent statement keeps, never moves.
    std::unordered_map<std::string, Entry> entries;
};

// NOMUTEX leaves out SQLite's lock per connection, so two threads must not use one Database at the
// same time.
Database::Database(const std::string& path)
    : Database(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                         SQLITE_OPEN_EXRESCODE) {}

Database Database::open_read_only(const std::string& path) {
    return Database(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE);
}

Database::Database(const std::string& path, int flags) {
    configure_sqlite_library();
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // Copied before the close, since the message belongs to the handle, which SQLite usually
        // hands out even when opening fails.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        if (code == SQLITE_CANTOPEN) message += ": " + path;
        throw DbError(message, code);
    }
    sqlite3_extended_result_codes(db, 1);
    db_ = db;
}

Database::Database() = default;

Database::~Database() { close(); }

Database::Database(Database&& other) noexcept : db_(other.db_), cache_(std::move(other.cache_)) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        cache_ = std::move(other.cache_);
        other.db_ = nullptr;
    }
    return *this;
}

// A statement that owns its handle may outlive this, as sqlite3_close_v2 puts off the real close
// until it is finalized. A lent one may not: its handle and its flag go with the cache.
void Database::close() noexcept {
    if (cache_) {
        for (auto& [sql, entry] : cache_->entries) sqlite3_finalize(entry.statement);
        cache_.reset();
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

Statement Database::cached(std::string_view sql) const {
    if (!db_) throw DbError("database is not open", SQLITE_MISUSE);
    if (!cache_) cache_ = std::make_unique<StatementCache>();
    auto [found, added] = cache_->entries.try_emplace(std::string(sql));
    StatementCache::Entry& entry = found->second;
    // The same SQL is still in use, say by a loop whose body repeats the query; a fresh statement
    // leaves that one's row and bindings untouched.
    if (entry.lent) return Statement(db_, sql);
    if (added) {
        const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                            &entry.statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(entry.statement);
            // Without this the next call would find the entry, skip compiling and lend out a null
            // handle.
            cache_->entries.erase(found);
            throw_db_error(db_, code);
        }
    }
    entry.lent = true;
    return Statement(db_, entry.statement, &entry.lent);
}

std::string Database::file_name() const {
    const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
    return name ? name : "";
}

void Database::set_busy_timeout(int milliseconds) { check(db_, sqlite3_busy_timeout(db_, milliseconds)); }

void Database::exec(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a view does not promise.
    const std::string owned(sql);
    char* error = nullptr;
    const int code = sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(code);
        sqlite3_free(error);
        throw DbError(message, sqlite3_extended_errcode(db_));
    }
}

std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

bool Database::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

// SQLite overwrites the limit it is given with the one that held before, so the result is what a
// caller passes back to restore it. Zero also stands for no connection or a refusal.
std::int64_t Database::set_map_limit(std::int64_t bytes) const noexcept {
    sqlite3_int64 limit = bytes;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_MMAP_SIZE, &limit) != SQLITE_OK) return 0;
    return limit;
}

namespace {
// Some sixty pages: the b-trees' upper pages stay while the leaves go by once each.
constexpr const char* scan_cache_size = "PRAGMA cache_size = -256";
}  // namespace

UnmappedReads::UnmappedReads(const Database& db) : db_(db), map_limit_(db.set_map_limit(0)) {
    if (map_limit_ <= 0) return;
    try {
        Statement size = db.prepare("PRAGMA cache_size");
        if (size.step()) cache_size_ = size.int64(0);
        if (cache_size_ != 0) db.prepare(scan_cache_size).run();
    } catch (const DbError&) {
        // Zero tells the destructor that there is no cache size to restore.
        cache_size_ = 0;
    }
}

UnmappedReads::~UnmappedReads() {
    if (map_limit_ <= 0) return;
    if (cache_size_ != 0) {
        try {
            // The sign is kept, as a negative size counts KiB and a positive one pages: -2000 goes
            // back as -2000.
            db_.prepare("PRAGMA cache_size = " + std::to_string(cache_size_)).run();
        } catch (const DbError&) {
            // The smaller cache stays: the reads are as right, only slower.
        }
    }
    db_.set_map_limit(map_limit_);
}

void Database::rollback_if_open() noexcept {
    // SQLite may end a transaction by itself after errors such as a full disk, and a ROLLBACK
    // would then fail.
    if (in_transaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) db_.rollback_if_open();
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, done_ stays false and the destructor rolls
    // back.
    done_ = true;
}

}  // namespace zarvo
