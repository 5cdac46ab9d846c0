// The application state every command receives: where the database lives and the
// one connection, behind one lock, for the life of the process (with a read-only second
// connection that long reports open beside it).
#pragma once

#include <filesystem>
#include <mutex>

#include "db/database.hpp"

namespace zarvo {

struct AppState {
    std::filesystem::path db_path;
    Database db;
    // Held by a command from its session check (or its start) to its end; not re-entrant.
    std::mutex db_lock;
    // A second, read-only connection on the same file, on which a long report reads some of its
    // tables in a thread of its own beside `db`. Opened on first use (see `report_reader`),
    // closed with the state, before `db`; whatever puts another file in the database's place
    // must close it too.
    Database reader;
};

// The reader connection, opened on first use with the main connection's page cache and busy
// timeout, and refusing writes. Nothing for a database in memory, which no second connection
// can see, or when the file cannot be opened again: the caller then reads everything on `db`.
// Call with `db_lock` held.
const Database* report_reader(AppState& state);

}  // namespace zarvo
