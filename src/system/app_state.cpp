#include "system/app_state.hpp"

#include <string>

#include "db/query.hpp"

namespace zarvo {

const Database* report_reader(AppState& state) {
    if (state.reader.is_open()) return &state.reader;
    const std::string file = state.db.file_name();
    if (file.empty()) return nullptr;
    try {
        Database reader = Database::open_read_only(file);
        // The same memory as the main connection, so that a report read again is read from
        // memory on both; the figures come from the database itself, never from input.
        reader.set_busy_timeout(static_cast<int>(query_i64(state.db, "PRAGMA busy_timeout")));
        reader.exec("PRAGMA cache_size = " + std::to_string(query_i64(state.db, "PRAGMA cache_size")));
        state.reader = std::move(reader);
    } catch (const DbError&) {
        return nullptr;
    }
    return &state.reader;
}

}  // namespace zarvo
