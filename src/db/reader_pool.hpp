// Read-only connections on the database file, lent to one command at a time.
//
// The file keeps a write-ahead log, so a reader never waits for the writer nor the writer for a
// reader: a desk's check-in is written while another desk's dashboard is still being read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/database.hpp"

namespace zarvo {

class ReaderPool {
public:
    // One read transaction on a lent connection: every statement of the command reads the file
    // as it was at the first of them, as they did when the command held the only connection.
    // Gives the connection back when it ends.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        Database& database() const { return *db_; }
        // Ends the read and starts another that sees every commit made so far, fixing its view at
        // once; false (and the old view kept) when a statement is still reading.
        bool renew();

    private:
        friend class ReaderPool;
        Lease(ReaderPool& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}

        ReaderPool* pool_;
        std::unique_ptr<Database> db_;
    };

    ReaderPool() = default;
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;
    ~ReaderPool();

    // Starts lending connections on `file`, at most `capacity` of them at once, each opened
    // read-only on first need with the busy timeout and then `setup` (PRAGMAs) run on it. With
    // `map_bytes`, each maps up to that much of the file into memory, and the maps go once no
    // connection has been lent for `quiet_before_unmap` (see reader_pool.cpp).
    void open(std::string file, std::size_t capacity, int busy_timeout_ms, std::string setup,
              std::int64_t map_bytes = 0);

    static constexpr std::chrono::milliseconds quiet_before_unmap{1000};

    // A connection, waiting while all of them are lent. Nothing when the pool is closed or a
    // connection cannot be opened: the caller then reads on the writer's connection.
    std::optional<Lease> acquire();
    // The same without waiting: nothing when none is free either.
    std::optional<Lease> try_acquire();

    // Stops lending, waits for every lent connection to come back and closes them all, so that
    // nothing keeps the file open (before another file is put in its place).
    void close();

    bool is_open() const;
    // How many connections are lent right now.
    std::size_t lent() const;

private:
    std::optional<Lease> take(bool wait);
    void give_back(std::unique_ptr<Database> db, bool reusable) noexcept;
    // Unmaps the file from the idle connections once none has been lent for a moment.
    void unmap_when_quiet();
    void release_maps(std::unique_lock<std::mutex>& lock) noexcept;
    void stop_unmapping() noexcept;

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::string file_;  // empty while closed
    std::size_t capacity_ = 0;
    int busy_timeout_ms_ = 0;
    std::string setup_;
    std::int64_t map_bytes_ = 0;
    std::thread unmapper_;
    std::condition_variable activity_seen_;
    std::uint64_t activity_ = 0;  // lendings and returns so far
    bool mapped_ = false;         // some connection may have mapped pages since the last unmapping
    bool stopping_ = false;
    std::vector<std::unique_ptr<Database>> idle_;
    std::size_t open_ = 0;  // idle and lent
    std::size_t lent_ = 0;
};

}  // namespace zarvo
