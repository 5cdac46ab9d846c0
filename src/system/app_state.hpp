// The application state every command receives: where the database lives and the
// one connection, behind one lock, for the life of the process.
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
};

}  // namespace zarvo
