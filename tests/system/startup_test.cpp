// Where the database lives, and that the club's data is readable by this user only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "db/database.hpp"
#include "support/another_account.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/startup.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// Runs with a working directory and data folder of its own, restored afterwards.
class StartupFolders : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::create_directories(dir_.path() / "work");
        fs::current_path(dir_.path() / "work");
    }
    void TearDown() override { fs::current_path(old_cwd_); }
    testing::TempDir dir_;
    fs::path old_cwd_;
    testing::ScopedVariable data_home_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
};

TEST_F(StartupFolders, ANewDatabaseGoesIntoAPrivateUserFolder) {
    const fs::path path = choose_database_path();
    const fs::path folder = dir_.path() / "data" / "com.lorvexa.app";
    EXPECT_EQ(path, folder / "zarvo.db");
    EXPECT_EQ(mode_of(folder), 0700u);

    auto state = open_app_state(path);
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_EQ(mode_of(path), 0600u);
    // A second start opens the same file.
    EXPECT_EQ(choose_database_path(), path);
}

TEST_F(StartupFolders, AFileInTheWorkingDirectoryWins) {
    { testing::TestApp app(dir_.path() / "work" / "zarvo.db"); }
    EXPECT_EQ(choose_database_path(), fs::canonical(dir_.path() / "work" / "zarvo.db"));
}

TEST_F(StartupFolders, AFolderNamedLikeTheDatabaseFailsTheStart) {
    fs::create_directory(dir_.path() / "work" / "zarvo.db");
    auto state = open_app_state(choose_database_path());
    ASSERT_FALSE(state.ok());
    EXPECT_NE(state.error().find("unable to open database file"), std::string::npos) << state.error();
}

// A start looks at the club's file before anything writes to it: a file this account cannot
// write, or one that is no database, is told and left as it is, where it used to end the start
// with nothing a person could read (or, for a read-only file, after the open had begun on it).
TEST(ClubFileCheck, WhatStopsAStartIsFoundBeforeTheFileIsOpened) {
    testing::TempDir dir;
    testing::open_to_another_account(dir.path());
    using Kind = StartFailure::Kind;
    struct Case {
        const char* what;
        // Makes the case in its own folder, which the other account owns, and returns the database.
        std::function<fs::path(const fs::path& folder)> arrange;
        std::optional<Kind> kind;  // nothing: the start goes on
        std::string file;          // relative to the case's folder
        std::string reason;
    };
    const auto written = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
        testing::give_to_another_account(file);
        return file;
    };
    const std::vector<Case> cases = {
        {"a new club: no file yet", [](const fs::path& folder) { return folder / "zarvo.db"; }, {}, "", ""},
        {"an empty file", [&](const fs::path& folder) { return written(folder / "zarvo.db", ""); }, {}, "", ""},
        {"a club's file",
         [&](const fs::path& folder) {
             { Database((folder / "zarvo.db").string()).exec("CREATE TABLE members(id TEXT)"); }
             testing::give_to_another_account(folder / "zarvo.db");
             return folder / "zarvo.db";
         },
         {}, "", ""},
        {"a missing folder, made for it",
         [](const fs::path& folder) { return folder / "com.lorvexa.app" / "zarvo.db"; }, {}, "", ""},
        {"a text file named zarvo.db",
         [&](const fs::path& folder) { return written(folder / "zarvo.db", "members.csv\nnot a club\n"); },
         Kind::not_a_club_file, "zarvo.db", "file is not a database"},
        {"a folder named zarvo.db",
         [](const fs::path& folder) {
             fs::create_directory(folder / "zarvo.db");
             return folder / "zarvo.db";
         },
         Kind::not_a_club_file, "zarvo.db", "Is a directory"},
        {"another account's file, which this one may only read",
         [&](const fs::path& folder) {
             { Database((folder / "zarvo.db").string()).exec("CREATE TABLE members(id TEXT)"); }
             testing::let_another_account_only_read(folder / "zarvo.db");
             return folder / "zarvo.db";
         },
         Kind::file_not_writable, "zarvo.db", "Permission denied"},
        {"a file in a folder this account may only read",
         [&](const fs::path& folder) {
             fs::create_directory(folder / "read-only");
             written(folder / "read-only" / "zarvo.db", "");
             testing::let_another_account_only_read(folder / "read-only");
             return folder / "read-only" / "zarvo.db";
         },
         Kind::folder_not_writable, "read-only", "Permission denied"},
        {"a folder that cannot be made, a file standing in its way",
         [&](const fs::path& folder) {
             written(folder / "data", "");
             return folder / "data" / "com.lorvexa.app" / "zarvo.db";
         },
         Kind::folder_not_made, "data/com.lorvexa.app", "Not a directory"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.path() / ("case-" + std::to_string(++number));
        fs::create_directory(folder);
        testing::give_to_another_account(folder);
        const fs::path database = c.arrange(folder);
        const std::string expected =
            c.kind ? start_failure_line({*c.kind, folder / c.file, c.reason}) : std::string("the start goes on");
        EXPECT_EQ(testing::in_another_account([&] {
                      const auto failure = check_club_file(database);
                      return failure ? start_failure_line(*failure) : std::string("the start goes on");
                  }),
                  expected);
        std::error_code ignored;
        fs::permissions(folder / "read-only", fs::perms::owner_all, ignored);
    }
    // The folder made for a new club is as private as the per-user one.
    EXPECT_EQ(mode_of(dir.path() / "case-4" / "com.lorvexa.app"), 0700u);
}

// What the person reads of each failure: the file and the system's reason in both languages.
TEST(ClubFileCheck, EachFailureIsToldInBothLanguagesNamingTheFileAndTheReason) {
    using Kind = StartFailure::Kind;
    const fs::path file = "/home/club/zarvo.db";
    const fs::path folder = "/home/club";
    struct Case {
        StartFailure failure;
        std::string line;
        std::string english;
    };
    const std::vector<Case> cases = {
        {{Kind::folder_not_made, folder, "Permission denied"},
         "cannot make the folder /home/club: Permission denied",
         "Zarvo cannot make the folder for this club's file /home/club (Permission denied). Check the folders "
         "above it, then start again."},
        {{Kind::folder_not_writable, folder, "Read-only file system"},
         "cannot write in the folder /home/club: Read-only file system",
         "Zarvo cannot write in the folder of this club's file /home/club (Read-only file system), where the file "
         "keeps its journal. The file was left as it is. Start the program from the account that owns the folder, "
         "or let this account write in it, then start again."},
        {{Kind::file_not_writable, file, "Permission denied"},
         "cannot write /home/club/zarvo.db: Permission denied",
         "Zarvo cannot write this club's file /home/club/zarvo.db (Permission denied). The file was left as it "
         "is. Start the program from the account that owns the file, or let this account write it, then start "
         "again."},
        {{Kind::not_a_club_file, file, "file is not a database"},
         "not a club's file /home/club/zarvo.db: file is not a database",
         "Zarvo cannot open /home/club/zarvo.db (file is not a database): it is not a club's file. It was left "
         "as it is. Move it away or put the club's file in its place, then start again."},
        // The database's own message stays the setup step's error, unchanged.
        {{Kind::not_opened, file, "views may not be indexed"},
         "views may not be indexed",
         "Zarvo cannot open this club's file /home/club/zarvo.db (views may not be indexed). Check that file and "
         "its folder, then start again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(start_failure_line(c.failure), c.line);
        const std::string text = start_failure_text(c.failure, "Zarvo");
        const std::string arabic = text.substr(0, text.find('\n'));
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.english);
        // The Arabic line is laid out right to left, and names the same file (kept left to right)
        // and the same reason.
        EXPECT_EQ(arabic.rfind("\u200FZarvo ", 0), 0u) << arabic;
        EXPECT_NE(arabic.find("\u2066" + c.failure.file.string() + "\u2069 (" + c.failure.reason + ")"),
                  std::string::npos)
            << arabic;
    }
}

}  // namespace
}  // namespace zarvo
