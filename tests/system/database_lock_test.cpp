// One program per club file: the lock beside the database is taken, turned away when another
// program holds it, and refused (naming the file and the system's reason) when it cannot be
// opened or locked at all, rather than let the start go on without a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/another_account.hpp"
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

// Each of these used to pass for a held lock, so that two programs wrote one file.
TEST(DatabaseLock, ALockFileThatCannotBeOpenedStopsTheStartNamingTheFileAndTheReason) {
    TempDir folder;
    fs::create_directories(folder.path() / "folder-named-like-it" / "zarvo.db.lock");
    std::ofstream(folder.path() / "a-file") << "not a folder";
    struct Case {
        const char* what;
        fs::path database;
        std::string system_error;
    };
    const std::vector<Case> cases = {
        {"a folder named like the lock file", folder.path() / "folder-named-like-it" / "zarvo.db", "Is a directory"},
        {"a missing folder", folder.path() / "missing" / "zarvo.db", "No such file or directory"},
        {"a file in place of the folder", folder.path() / "a-file" / "zarvo.db", "Not a directory"},
    };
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

// What a start under the other account found, as one text the test process can compare.
std::string outcome_text(const DatabaseLock& lock) {
    switch (lock.outcome) {
    case Outcome::held:
        return lock_is_held(lock.file) ? "held" : "held, yet free to others";
    case Outcome::held_elsewhere:
        return "held elsewhere";
    case Outcome::unusable:
    default:
        return "unusable: " + lock.system_error;
    }
}

// The same start, `times` over, each in a child of its own under the other account: what each
// found, one line apiece.
std::string starts_under_another_account(const fs::path& database, int times) {
    std::string found;
    for (int start = 0; start < times; ++start) {
        found += in_another_account([&] { return outcome_text(hold_database_lock(database)); }) + "\n";
    }
    return found;
}

std::string lines_of(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) lines += line + "\n";
    return lines;
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The program started once under another account in the club's folder (root, by mistake) left
// a lock file the club's own account could not open, and every later start was refused.
TEST(DatabaseLock, ALockFileLeftByAnotherAccountIsTakenReadOnlyAndStillTurnsOthersAway) {
    TempDir folder;
    open_to_another_account(folder.path());
    const fs::path database = folder.path() / "zarvo.db";
    const fs::path file = database.string() + ".lock";

    // The first start, under a narrow umask: its lock file is readable by every account anyway.
    const mode_t previous_mask = ::umask(077);
    const std::string first = in_child_process([&] { return outcome_text(hold_database_lock(database)); });
    ::umask(previous_mask);
    ASSERT_EQ(first, "held");
    EXPECT_EQ(mode_of(file), 0644u);
    // Under another account than root, a lock file of its own that it may not write stands for
    // one that root left.
    if (!running_as_root()) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(starts_under_another_account(database, 10), lines_of("held", 10));

    // Another program holding the lock turns every such start away.
    const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(starts_under_another_account(database, 10), lines_of("held elsewhere", 10));
    ::close(other);
}

// The read-only road is for a lock file that may be read: one that may not even be read, or none
// at all in a folder where none may be made, stops the start as before.
TEST(DatabaseLock, ALockFileTheAccountCannotOpenAtAllStillStopsTheStart) {
    TempDir folder;
    open_to_another_account(folder.path());
    fs::create_directory(folder.path() / "unreadable");
    open_to_another_account(folder.path() / "unreadable");
    std::ofstream(folder.path() / "unreadable" / "zarvo.db.lock").close();
    fs::permissions(folder.path() / "unreadable" / "zarvo.db.lock", fs::perms::none);
    fs::create_directory(folder.path() / "read-only");
    let_another_account_only_read(folder.path() / "read-only");
    for (const char* place : {"unreadable", "read-only"}) {
        SCOPED_TRACE(place);
        EXPECT_EQ(starts_under_another_account(folder.path() / place / "zarvo.db", 1),
                  "unusable: Permission denied\n");
    }
    fs::permissions(folder.path() / "read-only", fs::perms::owner_all);
}

}  // namespace
}  // namespace zarvo::testing
