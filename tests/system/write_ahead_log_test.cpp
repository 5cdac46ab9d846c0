// The database file keeps a write-ahead log: a file of an older copy of the program is taken
// over with its data, and a backup is still one complete file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "db/database.hpp"
#include "db/query.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/backup.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestApp;

std::string journal_mode_of(TestApp& app) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    Statement mode = app.db().prepare("PRAGMA journal_mode");
    mode.expect_row();
    return mode.text(0);
}

// The journal mode a file's header declares, read as any program would open it: 1 a rollback
// journal, 2 a write-ahead log.
int header_journal_version(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(18);
    return in.get();
}

// Names as the member list gives them, read through the dispatcher (on the reader pool).
std::vector<std::string> member_names(TestApp& app, const std::string& token) {
    std::vector<std::string> names;
    for (const Json& member : app.ok("get_members", {{"token", token}, {"withPhotos", false}})) {
        names.push_back(member["fullName"]);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void add_member_named(TestApp& app, const std::string& token, const std::string& name) {
    app.ok("add_member", {{"token", token},
                          {"member",
                           {{"id", "m-" + name},
                            {"fullName", name},
                            {"gender", "female"},
                            {"phoneNumber", "01000000000"},
                            {"subscriptionPrice", 500},
                            {"subscriptionStartDate", "2025-01-01"},
                            {"subscriptionEndDate", "2025-01-31"},
                            {"paidAmount", 500},
                            {"remainingAmount", 0}}}});
}

TEST(WriteAheadLog, AFileOfAnOlderCopyIsTakenOverWithItsDataAndLeftReadableByAnyProgram) {
    TempDir folder;
    const fs::path file = folder.path() / "zarvo.db";
    {
        TestApp first(file);
        add_member_named(first, testing::sign_in_admin(first), "Salma");
    }
    {
        // As an older copy of the program left it: a rollback journal.
        Database older(file.string());
        older.exec("PRAGMA journal_mode = DELETE");
    }
    ASSERT_EQ(header_journal_version(file), 1);

    {
        TestApp app(file);
        EXPECT_EQ(journal_mode_of(app), "wal");
        EXPECT_TRUE(app.state().readers.is_open());
        // Commits are put on the disk by the syncer, not waited for by the desk.
        EXPECT_TRUE(app.state().log_syncer.is_running());
        {
            std::lock_guard<std::mutex> lock(app.state().db_lock);
            EXPECT_EQ(query_i64(app.db(), "PRAGMA synchronous"), 1);
        }
        const std::string token = testing::sign_in_admin(app);
        EXPECT_EQ(member_names(app, token), (std::vector<std::string>{"Salma"}));
        add_member_named(app, token, "Mona");
        // The new member is in the log until the log is read into the file.
        EXPECT_TRUE(fs::exists(file.string() + "-wal"));
    }
    // Closed, the program leaves the file alone, complete: no log beside it, every row inside.
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    EXPECT_EQ(header_journal_version(file), 2);
    Database plain = Database::open_read_only(file.string());
    EXPECT_EQ(query_i64(plain, "SELECT COUNT(*) FROM members"), 2);
}

TEST(WriteAheadLog, ABackupTakenWhileTheLogHoldsTheLatestRowsIsOneCompleteFile) {
    TestApp app;
    const std::string token = testing::sign_in_admin(app);
    add_member_named(app, token, "Hoda");
    const fs::path file = app.state().db_path;
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));

    const fs::path backup = app.ok("backup_now", {{"token", token}}).get<std::string>();
    // One file, declared as a rollback journal, with nothing beside it.
    EXPECT_EQ(header_journal_version(backup), 1);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(backup.string() + suffix)) << suffix;
    // Read as a file that has no log at all (`immutable`): the member is inside it.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(("file:" + backup.string() + "?immutable=1").c_str(), &raw,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM members WHERE full_name = 'Hoda'", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(raw);
}

}  // namespace
}  // namespace zarvo
