#include "system/database_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/start_failure.hpp"

namespace zarvo {

namespace {

// The lock file holds nothing, and every account that may open the club's file takes the lock
// through it: one start under another account (root, in the club's folder) must not leave a file
// that the club's own account cannot open. A umask narrows the mode of a new file, so it is set
// again once the file is this account's.
constexpr mode_t lock_file_mode = 0644;

// The lock file, opened for writing when it may be and read-only otherwise: a lock is taken on an
// open file, whichever way it was opened. A folder of that name is refused by the first open
// (EISDIR), so it never reaches the second. -1 with `error` set when it cannot be opened.
int open_lock_file(const std::filesystem::path& file, int& error) {
    int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, lock_file_mode);
    if (descriptor < 0) {
        error = errno;
        if (error != EACCES && error != EPERM && error != EROFS) return -1;
        descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return -1;  // the first reason tells more: it is why no file could be made
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0 && opened.st_uid == ::geteuid() &&
        (opened.st_mode & 07777) != lock_file_mode) {
        ::fchmod(descriptor, lock_file_mode);
    }
    return descriptor;
}

}  // namespace

DatabaseLock hold_database_lock(const std::filesystem::path& database) {
    DatabaseLock lock{DatabaseLock::Outcome::unusable, database.string() + ".lock", {}};
    int error = 0;
    const int descriptor = open_lock_file(lock.file, error);
    if (descriptor < 0) {
        lock.system_error = system_reason(error);
        return lock;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        lock.outcome = DatabaseLock::Outcome::held;  // the descriptor stays open for the process's life
        return lock;
    }
    if (errno == EWOULDBLOCK) {
        lock.outcome = DatabaseLock::Outcome::held_elsewhere;
    } else {
        lock.system_error = system_reason(errno);
    }
    ::close(descriptor);
    return lock;
}

std::string lock_refusal_line(const DatabaseLock& lock, const std::filesystem::path& database) {
    if (lock.outcome == DatabaseLock::Outcome::held_elsewhere) {
        return database.string() + " is already open in another window";
    }
    return "cannot open or lock " + lock.file.string() + ": " + lock.system_error;
}

std::string lock_refusal_text(const DatabaseLock& lock, std::string_view product) {
    if (lock.outcome == DatabaseLock::Outcome::held_elsewhere) return already_open_text(product);
    const std::string name(product);
    return both_languages(name + " مش قادر يفتح ملف النادي: ملف القفل " + isolated(lock.file) +
                              " ماينفعش يتفتح أو يتقفل (" + lock.system_error +
                              "). راجع الملف ده والفولدر بتاعه وافتح البرنامج تاني.",
                          name + " cannot open this club's file: its lock file " + lock.file.string() +
                              " cannot be opened or locked (" + lock.system_error +
                              "). Check that file and its folder, then start again.");
}

std::string already_open_text(std::string_view product) {
    const std::string name(product);
    return both_languages(name + " مفتوح بالفعل في شباك تاني على ملف النادي ده.",
                          name + " is already open in another window on this club's file.");
}

}  // namespace zarvo
