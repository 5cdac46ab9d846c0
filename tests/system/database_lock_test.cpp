// One program per club file: the lock beside the database is taken, turned away when another
// program holds it, and refused (naming the file and the system's reason) when it cannot be
// opened or locked at all, rather than let the start go on without a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_app.hpp"
#include "system/database_lock.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = DatabaseLock::Outcome;

// Whether some process holds `file`'s lock: a lock of our own on it is refused.
bool lock_is_held(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return held;
}

TEST(DatabaseLock, AFreeFileIsTakenAndStaysHeld) {
    TempDir folder;
    const fs::path database = folder.path() / "zarvo.db";
    const DatabaseLock lock = hold_database_lock(database);
    EXPECT_EQ(lock.outcome, Outcome::held);
    EXPECT_EQ(lock.file, folder.path() / "zarvo.db.lock");
    EXPECT_TRUE(lock_is_held(lock.file));
}

TEST(DatabaseLock, AFileAnotherProgramHoldsIsTurnedAwayWithTheAlreadyOpenText) {
    TempDir folder;
    const fs::path database = folder.path() / "zarvo.db";
    // Locks belong to an open file, not a process: a descriptor of our own stands for the other program.
    const int other = ::open((database.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const DatabaseLock lock = hold_database_lock(database);
    EXPECT_EQ(lock.outcome, Outcome::held_elsewhere);
    EXPECT_EQ(lock_refusal_line(lock, database), database.string() + " is already open in another window");
    EXPECT_EQ(lock_refusal_text(lock, "Zarvo"), already_open_text("Zarvo"));
    ::close(other);
}

// Each of these used to pass for a held lock, so that two programs wrote one file. Root may
// write any file: a read-only lock file is tried only by another user; the rest stop root too.
TEST(DatabaseLock, ALockFileThatCannotBeOpenedStopsTheStartNamingTheFileAndTheReason) {
    TempDir folder;
    fs::create_directories(folder.path() / "folder-named-like-it" / "zarvo.db.lock");
    std::ofstream(folder.path() / "a-file") << "not a folder";
    struct Case {
        const char* what;
        fs::path database;
        std::string system_error;
    };
    std::vector<Case> cases = {
        {"a folder named like the lock file", folder.path() / "folder-named-like-it" / "zarvo.db", "Is a directory"},
        {"a missing folder", folder.path() / "missing" / "zarvo.db", "No such file or directory"},
        {"a file in place of the folder", folder.path() / "a-file" / "zarvo.db", "Not a directory"},
    };
    if (::geteuid() != 0) {
        fs::create_directory(folder.path() / "read-only");
        std::ofstream(folder.path() / "read-only" / "zarvo.db.lock").close();
        fs::permissions(folder.path() / "read-only" / "zarvo.db.lock", fs::perms::owner_read);
        cases.push_back({"a lock file this user may not write", folder.path() / "read-only" / "zarvo.db",
                         "Permission denied"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DatabaseLock lock = hold_database_lock(c.database);
        const std::string file = c.database.string() + ".lock";
        EXPECT_EQ(lock.outcome, Outcome::unusable);
        EXPECT_EQ(lock.file, file);
        EXPECT_EQ(lock.system_error, c.system_error);
        EXPECT_EQ(lock_refusal_line(lock, c.database), "cannot open or lock " + file + ": " + c.system_error);
        const std::string text = lock_refusal_text(lock, "Zarvo");
        EXPECT_EQ(text.substr(text.find('\n') + 1), "Zarvo cannot open this club's file: its lock file " + file +
                                                         " cannot be opened or locked (" + c.system_error +
                                                         "). Check that file and its folder, then start again.");
        // The Arabic line names the same file, kept left to right inside it.
        EXPECT_NE(text.substr(0, text.find('\n')).find("\u2066" + file + "\u2069"), std::string::npos);
    }
}

}  // namespace
}  // namespace zarvo::testing
