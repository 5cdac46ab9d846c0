// One program per club file: the desktop program and the development server each hold a lock
// on a file beside the database while they run, so that two of them never write one file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

// Takes the lock on "<database>.lock"; false when another program holds it. The lock goes with
// the process, however it ends. Without a lock file (a read-only folder) nothing can be told,
// and the program starts.
bool hold_database_lock(const std::filesystem::path& database);

// What a second program on a taken file says, in each language on its own line.
std::string already_open_text(std::string_view product);

}  // namespace zarvo
