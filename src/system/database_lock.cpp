#include "system/database_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarvo {

bool hold_database_lock(const std::filesystem::path& database) {
    const std::filesystem::path lock_path = database.string() + ".lock";
    const int descriptor = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) return true;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;  // kept open for the process's life
    ::close(descriptor);
    return false;
}

std::string already_open_text(std::string_view product) {
    // The language setting lives in the file that is taken: both languages. Each line takes its
    // direction from its first strong letter, and the Arabic one begins with the Latin product
    // name: a right-to-left mark ahead of it lays that line out right to left.
    const std::string name(product);
    return "\u200F" + name + " مفتوح بالفعل في شباك تاني على ملف النادي ده.\n" + name +
           " is already open in another window on this club's file.";
}

}  // namespace zarvo
