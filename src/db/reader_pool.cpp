#include "db/reader_pool.hpp"

#include <sqlite3.h>

#include <system_error>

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

void ReaderPool::open(std::string file, std::size_t capacity, int busy_timeout_ms, std::string setup,
                      std::int64_t map_bytes) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    capacity_ = capacity;
    busy_timeout_ms_ = busy_timeout_ms;
    setup_ = std::move(setup);
    map_bytes_ = map_bytes;
    if (map_bytes_ <= 0 || unmapper_.joinable()) return;
    stopping_ = false;
    try {
        unmapper_ = std::thread([this] { unmap_when_quiet(); });
    } catch (const std::system_error&) {
        // Without the thread the maps stay until the pool closes, as they always did.
    }
}

std::optional<ReaderPool::Lease> ReaderPool::acquire() { return take(true); }

std::optional<ReaderPool::Lease> ReaderPool::try_acquire() { return take(false); }

std::optional<ReaderPool::Lease> ReaderPool::take(bool wait) {
    std::unique_ptr<Database> db;
    std::string file_to_open;
    int busy_timeout_ms = 0;
    std::string setup;
    std::int64_t map_bytes = 0;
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
                map_bytes = map_bytes_;
                break;
            }
            if (!wait) return std::nullopt;
            returned_.wait(lock);
        }
        ++lent_;
        ++activity_;
        mapped_ = true;
    }
    // Opened outside the pool's lock: the other desks keep borrowing meanwhile.
    try {
        if (!db) {
            db = std::make_unique<Database>(Database::open_read_only(file_to_open));
            db->set_busy_timeout(busy_timeout_ms);
            if (!setup.empty()) db->exec(setup);
            if (map_bytes > 0) db->exec("PRAGMA mmap_size = " + std::to_string(map_bytes));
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
        ++activity_;
        if (reusable && db && !file_.empty()) {
            idle_.push_back(std::move(db));
        } else {
            --open_;
            closing = std::move(db);
        }
    }
    returned_.notify_all();
    activity_seen_.notify_all();
    // `closing` closes its connection here, outside the pool's lock.
}

// Every page of the file a connection has read stays in its map, and counts in the memory the
// system shows for the program, until the map goes: after a dashboard some 280 MB of the
// club-scale file, after the year's reports 330 MB, for as long as the program ran. So once no
// connection has been lent for a second the idle connections let go of their maps. The next
// read maps the file again, and its pages, still in the system's file cache, come back at the
// cost of minor faults (milliseconds beside a dashboard's hundreds of milliseconds). Unmapping
// after every read instead cost a trivial read some 0.5 ms; while the desks work the maps stay.
void ReaderPool::unmap_when_quiet() {
    std::unique_lock lock(mutex_);
    for (;;) {
        activity_seen_.wait(lock, [this] { return stopping_ || mapped_; });
        if (stopping_) return;
        const std::uint64_t seen = activity_;
        const bool changed = activity_seen_.wait_for(lock, quiet_before_unmap,
                                                     [this, seen] { return stopping_ || activity_ != seen; });
        if (stopping_) return;
        if (changed || lent_ > 0) continue;
        mapped_ = false;
        release_maps(lock);
    }
}

void ReaderPool::stop_unmapping() noexcept {
    std::thread unmapper;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        unmapper = std::move(unmapper_);
    }
    activity_seen_.notify_all();
    if (unmapper.joinable()) unmapper.join();
}

void ReaderPool::release_maps(std::unique_lock<std::mutex>& lock) noexcept {
    if (map_bytes_ <= 0 || idle_.empty()) return;
    std::vector<std::unique_ptr<Database>> quiet;
    quiet.swap(idle_);
    // Counted as lent meanwhile: nobody else uses them, and a close waits for them.
    lent_ += quiet.size();
    const std::int64_t map_bytes = map_bytes_;
    lock.unlock();
    for (const std::unique_ptr<Database>& db : quiet) {
        db->set_map_limit(0);
        db->set_map_limit(map_bytes);
    }
    lock.lock();
    lent_ -= quiet.size();
    for (std::unique_ptr<Database>& db : quiet) idle_.push_back(std::move(db));
    returned_.notify_all();
}

void ReaderPool::close() {
    stop_unmapping();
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
