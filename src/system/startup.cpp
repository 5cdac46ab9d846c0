#include "system/startup.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "db/schema.hpp"
#include "system/backup.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace fs = std::filesystem;

std::optional<fs::path> user_data_folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home && fs::path(data_home).is_absolute()) {
        return fs::path(data_home) / application_identifier;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / application_identifier;
    return std::nullopt;
}

namespace {

// The club's data is readable by this user only.
std::error_code make_private_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) ::chmod(folder.c_str(), 0700);
    return error;
}

// Every database file opens with these sixteen bytes; an empty file is a new database.
bool begins_as_a_database(const fs::path& file) {
    constexpr std::string_view header{"SQLite format 3\0", 16};
    char first[header.size()] = {};
    std::ifstream opened(file, std::ios::binary);
    return opened.read(first, sizeof first) && header == std::string_view(first, sizeof first);
}

}  // namespace

fs::path choose_database_path() {
    std::error_code error;
    if (fs::exists(database_file_name, error)) {
        const fs::path canonical = fs::canonical(database_file_name, error);
        return error ? fs::path(database_file_name) : canonical;
    }
    const auto folder = user_data_folder();
    if (!folder) return database_file_name;
    if (!fs::exists(*folder, error)) make_private_folder(*folder);
    return *folder / database_file_name;
}

std::optional<StartFailure> check_club_file(const fs::path& database) {
    using Kind = StartFailure::Kind;
    std::error_code error;
    const fs::path file = fs::absolute(database, error);
    const fs::path folder = file.parent_path();
    if (!fs::is_directory(folder, error)) {
        if (const std::error_code not_made = make_private_folder(folder)) {
            return StartFailure{Kind::folder_not_made, folder, not_made.message()};
        }
    }
    // The database writes its journal, or its log and the log's index, beside the file.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return StartFailure{Kind::folder_not_writable, folder, system_reason(errno)};
    }
    struct stat found {};
    if (::stat(file.c_str(), &found) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return StartFailure{Kind::not_opened, file, system_reason(errno)};
    }
    if (S_ISDIR(found.st_mode)) return StartFailure{Kind::not_a_club_file, file, system_reason(EISDIR)};
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        return StartFailure{Kind::file_not_writable, file, system_reason(errno)};
    }
    if (found.st_size > 0 && !begins_as_a_database(file)) {
        // The database's own words for such a file.
        return StartFailure{Kind::not_a_club_file, file, "file is not a database"};
    }
    return std::nullopt;
}

namespace {

// Replies of a few hundred kilobytes (a day's visits, a month of payments) are written into
// growing buffers. Left to itself the allocator serves each of them with memory fresh from
// the system and hands it back when the reply is gone, so every reply pays a page fault per
// 4 KB again; a fixed threshold keeps such blocks in the heap, where the next reply reuses
// them. Blocks of a megabyte and more are mapped by the reply text itself.
void keep_freed_memory_for_reuse() {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The reads of the other desks go on while one desk writes only with a write-ahead log (a
// rollback journal locks readers out of a commit and a commit out of a read). The log is the
// file's own setting, kept by every later opening: any SQLite since 3.7.0 (2010), an older copy
// of this program included, reads and writes such a file, and a file closed by its last
// connection has the log read into it and removed. A commit does not wait for the disk
// (synchronous NORMAL): the log syncer puts it there a few milliseconds later, off the desk's
// path (see log_syncer.hpp). After a big write (an import) the log is cut back to
// `journal_size_limit` once it is read into the file. Where the log cannot be had (another
// program holding the file in the old mode, a file system without shared memory, a database in
// memory) the file keeps its journal, every commit waits for the disk as before, and the reads
// take the writer's lock. True when the file keeps a log.
bool use_write_ahead_log(Database& db) noexcept {
    try {
        Statement mode = db.prepare("PRAGMA journal_mode = WAL");
        if (!mode.step() || mode.text(0) != "wal") return false;
        db.exec("PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 67108864");
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Opens the writer on `state.db_path`, switches the file to a write-ahead log with its syncer,
// initialises it (schema, migrations, seeds) and opens the reader pool on it. Throws the
// database's error.
void open_database(AppState& state) {
    {
        // A new file (and its journal) is born readable by this user only; SQLite gives the log
        // and its index the file's own permissions.
        const mode_t previous_mask = ::umask(077);
        try {
            state.db = Database(state.db_path.string());
        } catch (...) {
            ::umask(previous_mask);
            throw;
        }
        ::umask(previous_mask);
    }
    state.db.set_busy_timeout(5000);
    // The desk reads the same lists and reports all day; a page cache of 64 MB keeps a
    // year's payments and visits in memory between reads instead of asking the disk for
    // them again (SQLite's default is 2 MB).
    state.db.exec("PRAGMA cache_size = -65536");
    if (use_write_ahead_log(state.db)) state.log_syncer.start(state.db);
    init_database(state.db);
    open_reader_pool(state);
}

}  // namespace

Result<std::unique_ptr<AppState>> open_app_state(const fs::path& path, StartBackup backup) {
    keep_freed_memory_for_reuse();
    auto state = std::make_unique<AppState>();
    state->db_path = path;
    try {
        open_database(*state);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    load_language_flag(state->db);
    remove_leftover_copies(backup_folder(state->db_path));
    if (backup == StartBackup::beside) {
        start_auto_backup(*state);
    } else {
        auto_backup(state->db, state->db_path);
    }
    return state;
}

Result<std::unique_ptr<AppState>> setup_app() { return setup_app(choose_database_path()); }

Result<std::unique_ptr<AppState>> setup_app(const fs::path& path) { return open_app_state(path, StartBackup::beside); }

}  // namespace zarvo
