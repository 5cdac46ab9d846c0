// Copies of the database in the `backups` folder beside it.
#pragma once

#include <filesystem>

namespace zarvo {

class Database;

// The daily automatic backup, taken at start-up; never fails the start.
void auto_backup(Database& db, const std::filesystem::path& db_path) noexcept;

}  // namespace zarvo
