// Backups beside the desk: a copy reads one moment of the file on a connection of its own, so the
// desks' check-ins go on while it runs, and the program's close cuts the start's copy short.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/query.hpp"
#include "members/member_fixture.hpp"
#include "system/backup.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/startup.hpp"
#include "system/system_test_support.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Only to turn a wait that never ends into a failure rather than a hung test; nothing below races it.
constexpr auto hang_guard = std::chrono::seconds(120);

// Holds a backup's copy part-way, once it is copying rows (its view of the file fixed), until
// the test lets it go on, at full speed or (to be sure a stop finds it still copying) slowly.
// SQLite calls the progress handler of every read-only connection opened while the gate is up;
// only the one running a backup's VACUUM is held.
struct CopyGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool copying = false;
    bool open = false;
    bool crawl = false;

    bool wait_until_copying() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, hang_guard, [this] { return copying; });
    }
    void let_go(bool slowly) {
        {
            std::lock_guard lock(mutex);
            (slowly ? crawl : open) = true;
        }
        changed.notify_all();
    }
};

CopyGate* gate = nullptr;

// VACUUM copies each table by a statement of its own, prepared after its read of the file began.
bool copying_rows(sqlite3* db) {
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement)) {
        const char* sql = sqlite3_sql(statement);
        if (sqlite3_stmt_busy(statement) && sql && std::string_view(sql).starts_with("INSERT INTO vacuum_db.")) {
            return true;
        }
    }
    return false;
}

int hold_the_copy(void* connection) {
    if (!gate || !copying_rows(static_cast<sqlite3*>(connection))) return 0;
    std::unique_lock lock(gate->mutex);
    if (!gate->copying) {
        gate->copying = true;
        gate->changed.notify_all();
    }
    gate->changed.wait(lock, [] { return gate->open || gate->crawl; });
    if (!gate->open) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

int watch_read_only_connection(sqlite3* db, char**, const sqlite3_api_routines*) {
    if (sqlite3_db_readonly(db, "main") == 1) sqlite3_progress_handler(db, 20, hold_the_copy, db);
    return SQLITE_OK;
}

class BackupBesideTest : public MemberFixture {
protected:
    void SetUp() override {
        gate = &copy_gate;
        ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(watch_read_only_connection)), SQLITE_OK);
    }
    void TearDown() override {
        copy_gate.let_go(false);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watch_read_only_connection));
    }

    CopyGate copy_gate;
};

std::int64_t count_in(const fs::path& file, const char* sql) {
    Database db = Database::open_read_only(file.string());
    return query_i64(db, sql);
}

TEST_F(BackupBesideTest, CheckInsGoOnWhileABackupCopiesAndTheCopyHoldsTheMomentItBegan) {
    add_simple_member("m-1");
    exec("UPDATE settings SET value = '0' WHERE key = 'checkin_cooldown_min'");
    // A club's years of visits, written at once rather than through the desk.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)\n"
         "INSERT INTO attendance_logs (member_id, timestamp, method) SELECT 'm-1', 1600000000000 + i * 60000, 'qr' "
         "FROM n");
    const std::int64_t before = count("SELECT COUNT(*) FROM attendance_logs");

    auto backup = std::async(std::launch::async, [&] { return app.call("backup_now", {{"token", admin}}); });
    ASSERT_TRUE(copy_gate.wait_until_copying()) << "the backup never began its copy";

    // Six check-ins from another desk while the copy is held part-way.
    auto desk = std::async(std::launch::async, [&] {
        std::vector<Reply> replies;
        for (int i = 0; i < 6; ++i) {
            replies.push_back(app.call("log_checkin", {{"token", admin}, {"memberId", "m-1"}, {"method", "qr"}}));
        }
        return replies;
    });
    const bool desk_answered = desk.wait_for(hang_guard) == std::future_status::ready;
    const bool backup_still_copying = backup.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    copy_gate.let_go(false);
    ASSERT_TRUE(desk_answered) << "the check-ins waited for the backup";
    EXPECT_TRUE(backup_still_copying);
    for (const Reply& reply : desk.get()) EXPECT_TRUE(reply.ok) << reply.error;

    const Reply written = backup.get();
    ASSERT_TRUE(written.ok) << written.error;
    const fs::path copy = written.value.get<std::string>();
    EXPECT_EQ(copy.filename(), backup_file_name(now_ms(), "manual"));
    EXPECT_EQ(count_in(copy, "SELECT COUNT(*) FROM attendance_logs"), before);
    EXPECT_EQ(count_in(copy, "SELECT COUNT(*) FROM member_visit_totals"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_logs"), before + 6);
    EXPECT_EQ(audit_rows(app, "backup").size(), 1u);
}

TEST_F(BackupBesideTest, ACloseCutsTheStartsBackupShortAndLeavesTheDayToTheNextStart) {
    const fs::path file = app.state().db_path;
    const fs::path folder = backup_folder(file);
    // The fixture's start took today's copy already: as on a day that has none yet.
    exec("DELETE FROM settings WHERE key = 'last_auto_backup'");
    close_app_state(app.state());
    fs::remove_all(folder);

    auto started = open_app_state(file, StartBackup::beside);
    ASSERT_TRUE(started) << started.error();
    AppState& state = **started;
    ASSERT_TRUE(copy_gate.wait_until_copying()) << "the start's backup never began its copy";
    // The start has returned with the copy under way; the desk is served meanwhile.
    EXPECT_TRUE(state.start_backup.is_running());
    {
        std::lock_guard lock(state.db_lock);
        EXPECT_FALSE(get_setting(state.db, "last_auto_backup"));
    }

    // From here the copy creeps on, a few milliseconds a step: only an interrupt ends it soon.
    copy_gate.let_go(true);
    close_app_state(state);
    EXPECT_FALSE(state.start_backup.is_running());

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    Database closed = Database::open_read_only(file.string());
    EXPECT_FALSE(get_setting(closed, "last_auto_backup"));
}

TEST_F(BackupBesideTest, TheStartsBackupLeftToFinishIsInPlaceWithItsDay) {
    const fs::path file = app.state().db_path;
    exec("DELETE FROM settings WHERE key = 'last_auto_backup'");
    close_app_state(app.state());
    fs::remove_all(backup_folder(file));

    auto started = open_app_state(file, StartBackup::beside);
    ASSERT_TRUE(started) << started.error();
    AppState& state = **started;
    ASSERT_TRUE(copy_gate.wait_until_copying());
    copy_gate.let_go(false);
    // Once the copy is in place the day is written, under the writer's lock.
    while (state.start_backup.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(state.db_lock);
        EXPECT_EQ(get_setting(state.db, "last_auto_backup"), date_from_ms(now_ms(), club_offset_minutes));
    }
    close_app_state(state);
    const fs::path copy = backup_folder(file) / backup_file_name(now_ms(), "auto");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(count_in(copy, "SELECT COUNT(*) FROM users"), 1);
}

}  // namespace
}  // namespace zarvo::testing
