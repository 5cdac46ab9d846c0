#include "system/database_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zarvo {

namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// Both languages in one text: the language setting lives in the file that is refused. Each
// line takes its direction from its first strong letter, and the Arabic one begins with the
// Latin product name: a right-to-left mark ahead of it lays that line out right to left.
std::string both_languages(const std::string& arabic, const std::string& english) {
    return "\u200F" + arabic + "\n" + english;
}

// A path inside an Arabic line, kept left to right as a whole.
std::string isolated(const std::filesystem::path& path) { return "\u2066" + path.string() + "\u2069"; }

}  // namespace

DatabaseLock hold_database_lock(const std::filesystem::path& database) {
    DatabaseLock lock{DatabaseLock::Outcome::unusable, database.string() + ".lock", {}};
    const int descriptor = ::open(lock.file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        lock.system_error = system_text(errno);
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
        lock.system_error = system_text(errno);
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
