// Copies of the database in the `backups` folder beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "system/result.hpp"

namespace zarvo {

class Database;
class BackgroundBackup;
struct AppState;

// How many of the system's own backup files the folder keeps.
inline constexpr std::size_t backups_kept = 20;

// The folder `backups` beside the database file ("backups" for a bare file name).
std::filesystem::path backup_folder(const std::filesystem::path& db_path);

// "zarvo-YYYY-MM-DD-{kind}.db" for the club's local date (UTC+2) of the instant.
std::string backup_file_name(std::int64_t instant, std::string_view kind);

// True for a name this system gives its backups ("zarvo-" date "-auto.db" or "-manual.db");
// only such files are ever counted or deleted by the pruning.
bool is_backup_file_name(std::string_view name);

// Writes today's backup of the kind ("auto" or "manual") and prunes the folder to the
// newest `backups_kept`. Returns the path of the file written, or the error text.
// The copy is written under a temporary name and renamed over the day's file only once
// it is complete, so a failed backup never costs the previous copy of the day.
Result<std::filesystem::path> run_backup(Database& db, const std::filesystem::path& db_path, std::string_view kind,
                                         std::int64_t now);

// The same, copied through a read-only connection of its own on the file at `db_path`: with a
// write-ahead log the copy reads the file as it was when the copy began, and neither waits for
// the writer nor holds it up. A `watch` given can interrupt the copy (see background_backup.hpp),
// which then fails with the database's text and leaves nothing behind.
Result<std::filesystem::path> run_backup_beside(const std::filesystem::path& db_path, std::string_view kind,
                                                std::int64_t now, BackgroundBackup* watch = nullptr);

// Removes what a backup that was killed part-way left in the folder: its half-written copy,
// which still holds the WhatsApp token, and the copy's journals. Copies that another
// running program is still writing stay. Never fails.
void remove_leftover_copies(const std::filesystem::path& folder) noexcept;

// The daily automatic backup, taken at start-up on the caller's connection; never fails the start.
void auto_backup(Database& db, const std::filesystem::path& db_path) noexcept;
void auto_backup(Database& db, const std::filesystem::path& db_path, std::int64_t now) noexcept;

// The daily automatic backup of a started state: when due, copied beside the desks on the
// state's `start_backup` thread, and `last_auto_backup` written under the writer's lock once the
// copy is in place; a copy cut short by the close leaves the date, so the next start tries
// again. A file without a write-ahead log (or no thread to be had) takes it at once, as
// `auto_backup` does. Never fails the start.
void start_auto_backup(AppState& state) noexcept;
void start_auto_backup(AppState& state, std::int64_t now) noexcept;

// The operating system's message for a failed file operation, with its error number:
// "No such file or directory (os error 2)".
std::string io_error_text(const std::error_code& error);

}  // namespace zarvo
