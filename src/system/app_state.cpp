#include "system/app_state.hpp"

#include <algorithm>
#include <string>
#include <thread>

#include "db/query.hpp"

namespace zarvo {

namespace {

thread_local bool reading_command = false;
thread_local ReadHold* current_hold = nullptr;

// A connection's own page cache is emptied whenever another connection commits, which with the
// desks checking members in is several times a second. So a pooled reader maps the file into its
// memory instead and reads each page straight from the system's file cache, where a copied page
// would have to be read in again after every commit: with eight desks on the club-scale file the
// map took the calls from 57 to 103 a second and the dashboard's median from 1.04 to 0.62 s.
// SQLite maps at most 2 GB and reads the rest of a bigger file as usual; the pool lets go of the
// maps whenever no read is under way (see reader_pool.cpp). The page cache then holds only the
// pages read from the log, still waiting to go into the file: a few hundred hot pages (the newest
// visits, sessions and payments) for a log of a thousand pages between checkpoints, so 4 MB each.
constexpr std::int64_t reader_map_bytes = 2147418112;
constexpr const char* reader_setup = "PRAGMA cache_size = -4096";

// The writer's page cache size and busy timeout, for a connection that reads beside it.
int writer_busy_timeout(const Database& db) { return static_cast<int>(query_i64(db, "PRAGMA busy_timeout")); }
std::string writer_cache_size(const Database& db) {
    return "PRAGMA cache_size = " + std::to_string(query_i64(db, "PRAGMA cache_size"));
}

}  // namespace

AppState::~AppState() { close_app_state(*this); }

void close_app_state(AppState& state) noexcept {
    state.start_backup.stop();
    try {
        state.readers.close();
        state.log_syncer.stop();
    } catch (...) {
        // Only a failing lock or join throws; what was left open then closes with the state.
    }
    state.reader = Database();
    state.db = Database();
}

std::size_t reader_pool_capacity() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

void open_reader_pool(AppState& state) {
    const std::string file = state.db.file_name();
    if (file.empty()) return;
    Statement mode = state.db.prepare("PRAGMA journal_mode");
    if (!mode.step() || mode.text(0) != "wal") return;
    // The figures come from the database itself, never from input.
    state.readers.open(file, reader_pool_capacity(), writer_busy_timeout(state.db), reader_setup, reader_map_bytes);
}

ReadCommandScope::ReadCommandScope() : outer_(reading_command) { reading_command = true; }

ReadCommandScope::~ReadCommandScope() { reading_command = outer_; }

bool in_read_command() noexcept { return reading_command; }

ReadHold::ReadHold(ReaderPool::Lease lease) : main_(std::move(lease)) { current_hold = this; }

ReadHold::~ReadHold() {
    if (current_hold == this) current_hold = nullptr;
}

std::vector<const Database*> ReadHold::others(AppState& state, std::size_t count) {
    if (others_.empty() && count > 0) lend_others(state, count);
    std::vector<const Database*> databases;
    for (const ReaderPool::Lease& lease : others_) databases.push_back(&lease.database());
    return databases;
}

void ReadHold::lend_others(AppState& state, std::size_t count) {
    std::vector<ReaderPool::Lease> leases;
    while (leases.size() < count) {
        auto lease = state.readers.try_acquire();
        if (!lease) break;
        leases.push_back(std::move(*lease));
    }
    if (leases.empty()) return;
    // No commit can land between the views while the writer's lock is held, so all of them read
    // the same file: a sale counted on one connection has its payment on another.
    std::lock_guard lock(state.db_lock);
    if (!main_.renew()) return;
    for (ReaderPool::Lease& lease : leases) {
        if (!lease.renew()) return;
    }
    others_ = std::move(leases);
}

const Database* report_reader(AppState& state) {
    if (current_hold) {
        const std::vector<const Database*> others = current_hold->others(state, 1);
        return others.empty() ? nullptr : others.front();
    }
    if (state.reader.is_open()) return &state.reader;
    const std::string file = state.db.file_name();
    if (file.empty()) return nullptr;
    try {
        Database reader = Database::open_read_only(file);
        // The same memory as the main connection, so that a report read again is read from
        // memory on both.
        reader.set_busy_timeout(writer_busy_timeout(state.db));
        reader.exec(writer_cache_size(state.db));
        state.reader = std::move(reader);
    } catch (const DbError&) {
        return nullptr;
    }
    return &state.reader;
}

std::vector<const Database*> report_readers(AppState& state, std::size_t count) {
    if (count == 0) return {};
    if (current_hold) return current_hold->others(state, count);
    if (const Database* reader = report_reader(state)) return {reader};
    return {};
}

}  // namespace zarvo
