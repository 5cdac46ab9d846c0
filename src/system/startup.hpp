// The one-time start-up: choose, open and initialise the database, set the language
// flag, take the daily backup, and build the application state.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "system/app_state.hpp"
#include "system/result.hpp"
#include "system/start_failure.hpp"

namespace zarvo {

inline constexpr const char* database_file_name = "zarvo.db";
inline constexpr const char* application_identifier = "com.lorvexa.app";

// The per-user data folder of the application ($XDG_DATA_HOME or ~/.local/share, joined
// with the identifier); nothing when neither can be resolved.
std::optional<std::filesystem::path> user_data_folder();

// `zarvo.db` in the working directory when anything of that name exists there (its
// canonical path), else inside the per-user folder (created 0700), else the bare name.
std::filesystem::path choose_database_path();

// Looks, before anything is written, whether this account can work on the club's file at
// `database`: its folder there (made when missing, as `choose_database_path` makes the per-user
// one), the folder and the file writable, and a file already there a database. Nothing when it
// can: a file that is missing or empty is a new club's, made by the open. A file that can be read
// but not written is never opened for writing, so its bytes stay as they are.
std::optional<StartFailure> check_club_file(const std::filesystem::path& database);

// When the start takes the day's automatic backup: before `open_app_state` returns (the tests and
// tools, which look at the folder at once), or on a thread of the state's own while the program
// serves (see `start_auto_backup`).
enum class StartBackup { before_return, beside };

// Opens and initialises the database at `path`. The error text is the database's own.
Result<std::unique_ptr<AppState>> open_app_state(const std::filesystem::path& path,
                                                 StartBackup backup = StartBackup::before_return);

// The start-up hook of the programs: choose_database_path + open_app_state, the backup beside.
Result<std::unique_ptr<AppState>> setup_app();
Result<std::unique_ptr<AppState>> setup_app(const std::filesystem::path& path);

}  // namespace zarvo
