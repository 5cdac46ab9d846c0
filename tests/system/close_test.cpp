// A normal end closes the file whole: what a desk was told is saved is in zarvo.db alone, with no
// log beside it, the moment the program has closed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "members/member_fixture.hpp"
#include "system/startup.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// A count read from the file as a copy on a USB stick would be read: the file by itself, its log
// (if any were left) ignored.
std::int64_t count_in_file_alone(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    std::int64_t count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int64(statement, 0);
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

class CloseTest : public MemberFixture {};

TEST_F(CloseTest, ACheckInAcknowledgedJustBeforeTheCloseIsInTheFileAlone) {
    add_simple_member("m-1");
    exec("UPDATE settings SET value = '0' WHERE key = 'checkin_cooldown_min'");
    // A read first, so that a pooled connection is open beside the writer when the program closes.
    app.ok("get_members", {{"token", admin}, {"withPhotos", false}});
    app.ok("log_checkin", {{"token", admin}, {"memberId", "m-1"}, {"method", "qr"}});
    const fs::path file = app.state().db_path;
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));

    // At once: the log syncer's checkpoint of a quiet moment has not come yet.
    close_app_state(app.state());
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(file.string() + "-shm"));
    EXPECT_EQ(count_in_file_alone(file, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = 'm-1'"), 1);
    EXPECT_EQ(count_in_file_alone(file, "SELECT COUNT(*) FROM members"), 1);

    // Closed twice (the state's own end closes it again), and a call that comes too late is
    // refused with the database's text rather than ending the process.
    close_app_state(app.state());
    EXPECT_EQ(app.error("log_checkin", {{"token", admin}, {"memberId", "m-1"}, {"method", "qr"}}),
              "database is not open");
    EXPECT_EQ(app.error("get_members", {{"token", admin}}), "database is not open");
}

}  // namespace
}  // namespace zarvo::testing
