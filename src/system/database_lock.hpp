// One program per club file: the desktop program and the development server each hold a lock
// on a file beside the database while they run, so that two of them never write one file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

struct DatabaseLock {
    enum class Outcome {
        held,            // this process holds it until it ends
        held_elsewhere,  // another program has the club's file open
        unusable,        // the lock file cannot be opened or locked: nothing can be told
    };
    Outcome outcome;
    std::filesystem::path file;  // "<database>.lock"
    std::string system_error;    // unusable: what the system said, such as "Is a directory"
};

// Takes the lock on "<database>.lock", creating the file (readable by every account) when it is
// missing, and through a read-only opening when this account may not write it. A held lock goes
// with the process, however it ends. Only `held` lets a program start: without a lock that
// works, a second program could not be told apart from none.
DatabaseLock hold_database_lock(const std::filesystem::path& database);

// The line a start refused for `lock` writes to the standard error after "<program>: ".
std::string lock_refusal_line(const DatabaseLock& lock, const std::filesystem::path& database);

// What the user is told of a start refused for `lock`, in each language on its own line.
std::string lock_refusal_text(const DatabaseLock& lock, std::string_view product);

// What a second program on a taken file says.
std::string already_open_text(std::string_view product);

}  // namespace zarvo
