#include "db/reader_pool.hpp"

#include <sqlite3.h>

namespace zarvo {

namespace {

// Whether any statement of the connection is part-way through its rows: such a statement holds
// the read open, so neither a commit nor a new begin would move its view.
bool statement_in_progress(const Database& db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db.handle(), nullptr); statement;
         statement = sqlite3_next_stmt(db.handle(), statement)) {
        if (sqlite3_stmt_busy(statement)) return true;
    }
    return false;
}

// Ends the read transaction; false when the connection is left in a state not to lend again.
bool end_read(Database& db) noexcept {
    try {
        // Statements of the command are gone by now; one still stepping would keep the old view
        // alive into the next command's, so it is stopped here.
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db.handle(), nullptr); statement;
             statement = sqlite3_next_stmt(db.handle(), statement)) {
            if (sqlite3_stmt_busy(statement)) sqlite3_reset(statement);
        }
        if (db.in_transaction()) db.cached("COMMIT").run();
        return !db.in_transaction();
    } catch (...) {
        return false;
    }
}

}  // namespace

ReaderPool::Lease::Lease(Lease&& other) noexcept : pool_(other.pool_), db_(std::move(other.db_)) {}

ReaderPool::Lease::~Lease() {
    if (!db_) return;
    const bool reusable = end_read(*db_);
    pool_->give_back(std::move(db_), reusable);
}

bool ReaderPool::Lease::renew() {
    if (statement_in_progress(*db_)) return false;
    try {
        if (db_->in_transaction()) db_->cached("COMMIT").run();
        db_->cached("BEGIN").run();
        // Any read of the file fixes the transaction's view; the schema table is always there.
        db_->cached("SELECT 1 FROM sqlite_schema LIMIT 1").run();
    } catch (const DbError&) {
        return false;
    }
    return true;
}

ReaderPool::~ReaderPool() { close(); }

void ReaderPool::open(std::string file, std::size_t capacity, int busy_timeout_ms, std::string setup) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    capacity_ = capacity;
    busy_timeout_ms_ = busy_timeout_ms;
    setup_ = std::move(setup);
}

std::optional<ReaderPool::Lease> ReaderPool::acquire() { return take(true); }

std::optional<ReaderPool::Lease> ReaderPool::try_acquire() { return take(false); }

std::optional<ReaderPool::Lease> ReaderPool::take(bool wait) {
    std::unique_ptr<Database> db;
    std::string file_to_open;
    int busy_timeout_ms = 0;
    std::string setup;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (file_.empty()) return std::nullopt;
            if (!idle_.empty()) {
                db = std::move(idle_.back());
                idle_.pop_back();
                break;
            }
            if (open_ < capacity_) {
                ++open_;
                file_to_open = file_;
                busy_timeout_ms = busy_timeout_ms_;
                setup = setup_;
                break;
            }
            if (!wait) return std::nullopt;
            returned_.wait(lock);
        }
        ++lent_;
    }
    // Opened outside the pool's lock: the other desks keep borrowing meanwhile.
    try {
        if (!db) {
            db = std::make_unique<Database>(Database::open_read_only(file_to_open));
            db->set_busy_timeout(busy_timeout_ms);
            if (!setup.empty()) db->exec(setup);
        }
        db->cached("BEGIN").run();
    } catch (const DbError&) {
        give_back(std::move(db), false);
        return std::nullopt;
    }
    return Lease(*this, std::move(db));
}

void ReaderPool::give_back(std::unique_ptr<Database> db, bool reusable) noexcept {
    std::unique_ptr<Database> closing;
    {
        std::lock_guard lock(mutex_);
        --lent_;
        if (reusable && db && !file_.empty()) {
            idle_.push_back(std::move(db));
        } else {
            --open_;
            closing = std::move(db);
        }
    }
    returned_.notify_all();
    // `closing` closes its connection here, outside the pool's lock.
}

void ReaderPool::close() {
    std::vector<std::unique_ptr<Database>> closing;
    {
        std::unique_lock lock(mutex_);
        file_.clear();
        returned_.notify_all();  // those waiting for a connection read on the writer's instead
        returned_.wait(lock, [this] { return lent_ == 0; });
        open_ -= idle_.size();
        closing.swap(idle_);
    }
    returned_.notify_all();
}

bool ReaderPool::is_open() const {
    std::lock_guard lock(mutex_);
    return !file_.empty();
}

std::size_t ReaderPool::lent() const {
    std::lock_guard lock(mutex_);
    return lent_;
}

}  // namespace zarvo
