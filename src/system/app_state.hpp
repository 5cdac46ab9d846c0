// The application state every command receives: where the database lives, the one writing
// connection behind one lock, and the pool of read-only connections the reads borrow from, for
// the life of the process (with a read-only second connection that long reports open beside the
// writer).
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "db/database.hpp"
#include "db/log_syncer.hpp"
#include "db/reader_pool.hpp"
#include "system/background_backup.hpp"

namespace zarvo {

struct AppState {
    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    // Closes the file whole (see `close_app_state`), when nothing did before.
    ~AppState();

    std::filesystem::path db_path;
    Database db;
    // Held by a command from its session check (or its start) to its end; not re-entrant.
    // Every write of the process goes through `db` under this lock.
    std::mutex db_lock;
    // A second, read-only connection on the same file, on which a long report reads some of its
    // tables in a thread of its own beside `db` when the report holds `db_lock`. Opened on first
    // use (see `report_reader`), closed with the state, before `db`; whatever puts another file
    // in the database's place must close it too.
    Database reader;
    // Puts the commits of `db` on the disk just after they are made (see log_syncer.hpp); running
    // while the file keeps a write-ahead log. Stopped before `db` closes.
    LogSyncer log_syncer;
    // The commands registered as reads borrow a connection here instead of taking `db_lock`.
    // Open only while the file keeps a write-ahead log (never for a database in memory, which no
    // second connection can see); closed before the writer.
    ReaderPool readers;
    // The day's automatic backup, when it runs beside the desks (see `start_auto_backup`).
    BackgroundBackup start_backup;
};

// Ends the state's use of the file, whatever still runs beside the desks first: stops the
// background backup (interrupting its copy), closes the reader pool (waiting for the
// connections lent), stops the log syncer, closes `reader`, and closes the writer last, so that
// SQLite, closing the file's last connection, reads the write-ahead log into `zarvo.db` and
// removes the log and its index: the file alone then holds every commit, to be copied by hand.
// Call once no command runs any more; a command called later fails with the database's text.
// Safe to call again.
void close_app_state(AppState& state) noexcept;

// The readers the pool lends at most at once: one per processor, between 2 and 8.
std::size_t reader_pool_capacity();

// Starts the pool on the file of `state.db`, with the writer's busy timeout, when the file keeps a
// write-ahead log; otherwise the reads stay on the writer.
void open_reader_pool(AppState& state);

// Marks the calling thread's command as a read while it lives: the dispatcher sets it around
// the commands registered as reads, and their session check then borrows a pooled connection
// instead of taking `db_lock`.
class ReadCommandScope {
public:
    ReadCommandScope();
    ~ReadCommandScope();
    ReadCommandScope(const ReadCommandScope&) = delete;
    ReadCommandScope& operator=(const ReadCommandScope&) = delete;

private:
    bool outer_;
};

bool in_read_command() noexcept;

// What a read command holds instead of `db_lock`: a pooled connection inside one read
// transaction, and the others a long report may read on beside it (see `report_readers`).
// The thread's current one while it lives.
class ReadHold {
public:
    explicit ReadHold(ReaderPool::Lease lease);
    ~ReadHold();
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

    Database& database() const { return main_.database(); }
    // Up to `count` more pooled connections whose view of the file is the same as the first's:
    // as many as the pool has free, perhaps none, or none when the views cannot be made one.
    // They are lent once; a later call gives the same ones again.
    std::vector<const Database*> others(AppState& state, std::size_t count);

private:
    void lend_others(AppState& state, std::size_t count);

    ReaderPool::Lease main_;
    std::vector<ReaderPool::Lease> others_;
};

// The reader connection for a report: within a read command, a second pooled connection that
// sees the file as the command's own does; otherwise the state's `reader`, opened on first use
// with the main connection's page cache and busy timeout, and refusing writes (call with
// `db_lock` held). Nothing for a database in memory, which no second connection can see, or when
// the file cannot be opened again: the caller then reads everything on its own connection.
const Database* report_reader(AppState& state);

// Up to `count` reader connections for a report that reads in several pieces side by side: within
// a read command, pooled connections that see the file as the command's own does (as many as are
// free); otherwise at most the one of `report_reader`.
std::vector<const Database*> report_readers(AppState& state, std::size_t count);

}  // namespace zarvo
