#include "system/backup.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "system/background_backup.hpp"
#include "system/commands.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view backup_prefix = "zarvo-";
constexpr std::string_view temporary_suffix = ".tmp";

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view journal_suffixes[] = {"-journal", "-wal", "-shm"};

// A copy being written: "." + the backup's name + "." + random + ".tmp". It never ends
// with ".db", so nothing that looks for backups mistakes a half-written copy for one.
bool is_temporary_name(std::string_view name) {
    return name.size() > backup_prefix.size() + 1 && name.front() == '.' &&
           name.substr(1, backup_prefix.size()) == backup_prefix && name.ends_with(temporary_suffix);
}

// The name of the copy a file belongs to: the copy itself or one of its journals.
std::optional<std::string_view> temporary_copy_of(std::string_view name) {
    if (is_temporary_name(name)) return name;
    for (std::string_view suffix : journal_suffixes) {
        if (name.ends_with(suffix) && is_temporary_name(name.substr(0, name.size() - suffix.size()))) {
            return name.substr(0, name.size() - suffix.size());
        }
    }
    return std::nullopt;
}

// A copy under way, held by a lock that dies with its writer: another copy of the program
// writing its own backup into the same folder keeps its file, while one whose writer was
// killed is a leftover.
class CopyFile {
public:
    // Creates the file empty, readable by this user only from its first moment: until the
    // token is blanked it holds everything the database holds. VACUUM INTO accepts an empty file.
    static Result<CopyFile> create(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return fail(io_error_text(std::error_code(errno, std::generic_category())));
        ::flock(fd, LOCK_EX | LOCK_NB);
        return CopyFile(fd);
    }
    CopyFile(CopyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;
    CopyFile& operator=(CopyFile&&) = delete;
    ~CopyFile() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    explicit CopyFile(int fd) : fd_(fd) {}
    int fd_;
};

// Whether a writer still holds the copy of that name.
bool copy_in_use(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// VACUUM INTO gives a complete, consistent snapshot; the WhatsApp access token is then
// blanked in the copy, because backups are files that get carried around. The copy keeps
// its journal in memory and zeroes what it deletes, so the token is left neither in a
// journal beside the copy nor in the copy's free space.
Result<void> write_copy(Database& db, const fs::path& copy_path) {
    try {
        db.execute("VACUUM INTO ?1", sanitize_utf8(copy_path.string()));
        Database copy(copy_path.string());
        copy.exec("PRAGMA journal_mode = MEMORY; PRAGMA secure_delete = ON;");
        copy.execute("UPDATE settings SET value = '' WHERE key = 'wa_token'");
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

// Keeps the newest `backups_kept` of the system's own backups, the one just written
// included. Files of other names are never touched.
void prune_backups(const fs::path& folder, const std::string& written_name) {
    struct Backup {
        fs::path path;
        fs::file_time_type modified;
    };
    std::vector<Backup> others;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        std::error_code entry_error;
        if (name == written_name || !is_backup_file_name(name) || !it->is_regular_file(entry_error)) continue;
        const auto modified = it->last_write_time(entry_error);
        if (!entry_error) others.push_back({it->path(), modified});
    }
    if (others.size() + 1 <= backups_kept) return;
    std::sort(others.begin(), others.end(), [](const Backup& a, const Backup& b) {
        if (a.modified != b.modified) return a.modified < b.modified;
        return a.path.filename() < b.path.filename();
    });
    const std::size_t surplus = others.size() + 1 - backups_kept;
    for (std::size_t i = 0; i < surplus; ++i) {
        std::error_code ignored;
        fs::remove(others[i].path, ignored);
    }
}

}  // namespace

void remove_leftover_copies(const fs::path& folder) noexcept {
    try {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) return;
        std::vector<fs::path> leftovers;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error) break;
            const std::string name = it->path().filename().string();
            const auto copy = temporary_copy_of(name);
            if (copy && !copy_in_use(folder / std::string(*copy))) leftovers.push_back(it->path());
        }
        for (const fs::path& leftover : leftovers) fs::remove(leftover, error);
    } catch (...) {
        // A leftover that stays is tried again at the next backup or start.
    }
}

std::string io_error_text(const std::error_code& error) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

fs::path backup_folder(const fs::path& db_path) {
    const fs::path parent = db_path.parent_path();
    return parent.empty() ? fs::path("backups") : parent / "backups";
}

std::string backup_file_name(std::int64_t instant, std::string_view kind) {
    return std::string(backup_prefix) + date_from_ms(instant, club_offset_minutes) + "-" + std::string(kind) + ".db";
}

bool is_backup_file_name(std::string_view name) {
    // zarvo-YYYY-MM-DD-
    constexpr std::size_t dated = 6 + 10 + 1;
    if (name.size() <= dated || !name.starts_with(backup_prefix)) return false;
    const std::string_view date = name.substr(6, 10);
    if (!all_digits(date.substr(0, 4)) || date[4] != '-' || !all_digits(date.substr(5, 2)) || date[7] != '-' ||
        !all_digits(date.substr(8, 2)) || name[dated - 1] != '-') {
        return false;
    }
    const std::string_view rest = name.substr(dated);
    return rest == "auto.db" || rest == "manual.db";
}

Result<fs::path> run_backup(Database& db, const fs::path& db_path, std::string_view kind, std::int64_t now) {
    const fs::path folder = backup_folder(db_path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(io_error_text(error));

    const std::string name = backup_file_name(now, kind);
    const fs::path target = folder / name;
    const fs::path temporary = folder / ("." + name + "." + random_hex(6) + std::string(temporary_suffix));

    remove_leftover_copies(folder);
    auto copy_file = CopyFile::create(temporary);
    if (!copy_file) return copy_file.take_error();
    // The day's earlier copy stays in place until the new one is complete.
    if (auto written = write_copy(db, temporary); !written) {
        fs::remove(temporary, error);
        return written.take_error();
    }
    fs::rename(temporary, target, error);
    if (error) {
        const std::string text = io_error_text(error);
        fs::remove(temporary, error);
        return fail(text);
    }
    prune_backups(folder, name);
    return target;
}

Result<fs::path> run_backup_beside(const fs::path& db_path, std::string_view kind, std::int64_t now,
                                   BackgroundBackup* watch) {
    std::optional<Database> source;
    try {
        source.emplace(Database::open_read_only(db_path.string()));
        source->set_busy_timeout(5000);
    } catch (const DbError& error) {
        return fail(error.what());
    }
    if (watch && !watch->watch(*source)) return fail(std::string("interrupted"));
    auto written = run_backup(*source, db_path, kind, now);
    if (watch) watch->unwatch();
    return written;
}

namespace {

// Today's club date when the automatic backup is on and today's is not taken yet.
std::optional<std::string> auto_backup_due(const Database& db, std::int64_t now) {
    const auto enabled = get_setting(db, "auto_backup");
    if (enabled && *enabled == "0") return std::nullopt;
    std::string today = date_from_ms(now, club_offset_minutes);
    const auto last = get_setting(db, "last_auto_backup");
    if (last && *last == today) return std::nullopt;
    return today;
}

}  // namespace

void auto_backup(Database& db, const fs::path& db_path, std::int64_t now) noexcept {
    try {
        const auto today = auto_backup_due(db, now);
        if (!today) return;
        // A failed backup leaves the date alone, so the next start tries again.
        if (!run_backup(db, db_path, "auto", now)) return;
        set_setting(db, "last_auto_backup", *today);
    } catch (...) {
        // Nothing about a backup may stop the program from starting.
    }
}

void auto_backup(Database& db, const fs::path& db_path) noexcept { auto_backup(db, db_path, now_ms()); }

void start_auto_backup(AppState& state, std::int64_t now) noexcept {
    try {
        // Without the log a copy beside the writer would wait for its commits and they for it.
        if (!state.readers.is_open()) {
            auto_backup(state.db, state.db_path, now);
            return;
        }
        auto today = auto_backup_due(state.db, now);
        if (!today) return;
        const bool started = state.start_backup.start([&state, now, today = std::move(*today)](BackgroundBackup& self) {
            if (!run_backup_beside(state.db_path, "auto", now, &self)) return;
            std::lock_guard lock(state.db_lock);
            set_setting(state.db, "last_auto_backup", today);
        });
        if (!started) auto_backup(state.db, state.db_path, now);
    } catch (...) {
        // Nothing about a backup may stop the program from starting.
    }
}

void start_auto_backup(AppState& state) noexcept { start_auto_backup(state, now_ms()); }

Result<std::string> backup_now(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "settings", "edit")) return *denied;
    if (!session->read) {
        // The session holds the writer's lock: a file without a write-ahead log is copied on the
        // writer, with every other command waiting, as it always was.
        Database& db = session->database();
        auto written = run_backup(db, state.db_path, "manual", now_ms());
        if (!written) return written.take_error();
        write_audit(db, session->user_id, "backup", "settings", std::nullopt, std::nullopt);
        return sanitize_utf8(written->string());
    }
    // The copy reads on a connection of its own outside any transaction (VACUUM runs in none),
    // so the pooled one goes back to the desks for the copy's ten seconds at club scale.
    const std::string user_id = session->user_id;
    session->read.reset();
    session->db = nullptr;
    auto written = run_backup_beside(state.db_path, "manual", now_ms());
    if (!written) return written.take_error();
    {
        std::lock_guard lock(state.db_lock);
        write_audit(state.db, user_id, "backup", "settings", std::nullopt, std::nullopt);
    }
    return sanitize_utf8(written->string());
}

}  // namespace zarvo
