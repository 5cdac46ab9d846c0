// Copies of the database in `backups/`: naming, same-day replacement, the 20 kept, the daily one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/backup.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using testing::audit_rows;
using testing::setting;

constexpr std::int64_t march_1_2024_noon_utc = 1'709'294'400'000;

std::set<std::string> folder_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

void empty_folder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

void write_file(const fs::path& path, fs::file_time_type modified) {
    std::ofstream(path) << "not really a database";
    fs::last_write_time(path, modified);
}

std::string setting_in_copy(const fs::path& copy, const char* key) {
    Database database(copy.string());
    return get_setting(database, key).value_or("<none>");
}

std::string today_name(const char* kind) { return backup_file_name(now_ms(), kind); }

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the disk held at the moment the token was blanked in a backup's copy.
struct BlankingSeen {
    int times = 0;
    mode_t copy_mode = 0;
    bool journal_beside_copy = false;
};
BlankingSeen blanking_seen;

// SQL function `blanking_now()`, called by a trigger when the copy's token is blanked.
void look_at_copy(sqlite3_context* context, int, sqlite3_value**) {
    const char* copy = sqlite3_db_filename(sqlite3_context_db_handle(context), "main");
    struct stat copy_stat {};
    if (!copy || !fs::path(copy).filename().string().starts_with(".") || ::stat(copy, &copy_stat) != 0) return;
    ++blanking_seen.times;
    blanking_seen.copy_mode = copy_stat.st_mode & 0777;
    blanking_seen.journal_beside_copy = fs::exists(std::string(copy) + "-journal");
}

int add_look_at_copy(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "blanking_now", 0, SQLITE_UTF8, nullptr, look_at_copy, nullptr, nullptr);
}

// Opens a half-written copy as a backup still under way holds it.
class CopyUnderWay {
public:
    explicit CopyUnderWay(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
        ::flock(fd_, LOCK_EX);
    }
    ~CopyUnderWay() { ::close(fd_); }

private:
    int fd_;
};

TEST(Backup, FilesAreNamedByTheClubsLocalDateAndKind) {
    // 23:30 UTC on 1 March is already 2 March at the club.
    EXPECT_EQ(backup_file_name(1'709'335'800'000, "auto"), "zarvo-2024-03-02-auto.db");
    EXPECT_EQ(backup_file_name(1'709'330'399'999, "manual"), "zarvo-2024-03-01-manual.db");

    for (const char* ours : {"zarvo-2024-03-02-auto.db", "zarvo-2024-03-02-manual.db"}) {
        EXPECT_TRUE(is_backup_file_name(ours)) << ours;
    }
    for (const char* foreign : {"old.db", "zarvo-2024-03-02-auto.DB", "zarvo-24-03-02-auto.db",
                                "zarvo-2024-03-02-daily.db", "zarvo-2024-03-02-auto.db.bak", "zarvo.db",
                                ".zarvo-2024-03-02-auto.db.a1b2c3.tmp", "zarvo-2024-0x-02-auto.db"}) {
        EXPECT_FALSE(is_backup_file_name(foreign)) << foreign;
    }
    EXPECT_EQ(backup_folder("zarvo.db"), fs::path("backups"));
    EXPECT_EQ(backup_folder("/srv/club/zarvo.db"), fs::path("/srv/club/backups"));
}

TEST(Backup, ASecondManualBackupOfTheDayReplacesTheFirstAndLeavesTheTokenBehind) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    const fs::path folder = app.folder() / "backups";
    set_setting(app.db(), "wa_token", "EAAG-secret-token");
    set_setting(app.db(), "zarvo_name", "First");

    const fs::path expected = folder / today_name("manual");
    EXPECT_EQ(app.ok("backup_now", {{"token", token}}), expected.string());
    EXPECT_EQ(setting_in_copy(expected, "zarvo_name"), "First");

    set_setting(app.db(), "zarvo_name", "Second");
    EXPECT_EQ(app.ok("backup_now", {{"token", token}}), expected.string());

    // The start's automatic copy and one manual copy: nothing half-written is left over.
    EXPECT_EQ(folder_names(folder), (std::set<std::string>{today_name("auto"), today_name("manual")}));
    EXPECT_EQ(setting_in_copy(expected, "zarvo_name"), "Second");
    EXPECT_EQ(setting_in_copy(expected, "wa_token"), "");
    EXPECT_EQ(setting(app, "wa_token"), "EAAG-secret-token");
    EXPECT_EQ((fs::status(expected).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);

    const auto rows = audit_rows(app, "backup");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    EXPECT_FALSE(rows[0].details);
}

TEST(Backup, TheTokenNeverRestsOnDiskOutsideTheDatabase) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    // As long as the tokens Meta hands out.
    const std::string wa_token = "EAAG" + std::string(200, 'x');
    set_setting(app.db(), "wa_token", wa_token);
    // Every connection opened from here on, the backup's own on its copy included, can
    // call `blanking_now()`; the trigger travels into the copy with the rest of the schema.
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(add_look_at_copy)), SQLITE_OK);
    add_look_at_copy(app.db().handle(), nullptr, nullptr);
    app.db().exec("CREATE TRIGGER look_at_blanking AFTER UPDATE ON settings WHEN NEW.key = 'wa_token' "
                  "BEGIN SELECT blanking_now(); END");
    blanking_seen = {};
    const mode_t previous_mask = ::umask(0);
    const Json written = app.ok("backup_now", {{"token", token}});
    ::umask(previous_mask);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(add_look_at_copy));
    app.db().exec("DROP TRIGGER look_at_blanking");

    // While the copy still held the token it was this user's alone, with no journal beside it.
    ASSERT_EQ(blanking_seen.times, 1);
    EXPECT_EQ(blanking_seen.copy_mode & 077, 0u);
    EXPECT_FALSE(blanking_seen.journal_beside_copy);
    // Not even the copy's free space keeps the token.
    const fs::path copy = written.get<std::string>();
    EXPECT_EQ(file_bytes(copy).find(wa_token.substr(0, 12)), std::string::npos);
    EXPECT_EQ(setting_in_copy(copy, "wa_token"), "");
    EXPECT_EQ(folder_names(copy.parent_path()), (std::set<std::string>{today_name("auto"), today_name("manual")}));
}

TEST(Backup, WhatAKilledBackupLeftIsRemovedAtStartAndBeforeTheNextBackup) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    const fs::path folder = app.folder() / "backups";
    struct Planted {
        const char* name;
        bool stays;
    };
    const Planted planted[] = {
        {".zarvo-2024-03-01-manual.db.a1b2c3.tmp", false},
        {".zarvo-2024-03-01-manual.db.a1b2c3.tmp-journal", false},
        {".zarvo-2024-03-01-manual.db.a1b2c3.tmp-wal", false},
        {".zarvo-2024-03-01-manual.db.a1b2c3.tmp-shm", false},
        {".zarvo-2024-03-01-auto.db.0d0e0f.tmp-journal", false},  // its copy is gone already
        {".zarvo-2024-03-02-manual.db.777777.tmp", true},          // still being written
        {".zarvo-2024-03-02-manual.db.777777.tmp-journal", true},
        {"notes.tmp", true},
        {".zarvo-notes.txt", true},
    };
    const auto plant = [&] {
        for (const Planted& p : planted) std::ofstream(folder / p.name) << "EAAG-secret-token";
    };
    const auto check = [&](const char* moment) {
        for (const Planted& p : planted) EXPECT_EQ(fs::exists(folder / p.name), p.stays) << moment << ": " << p.name;
    };
    CopyUnderWay under_way(folder / ".zarvo-2024-03-02-manual.db.777777.tmp");

    plant();
    app.ok("backup_now", {{"token", token}});
    check("before a backup");

    // A start on a day whose automatic backup is already taken clears them too.
    plant();
    testing::TestApp restarted(app.state().db_path);
    check("at start");
}

TEST(Backup, StaffWithoutSettingsEditTakeNoBackup) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string reception = testing::sign_in_with_keys(app, admin, {"settings:view"});
    EXPECT_EQ(app.error("backup_now", {{"token", reception}}), "PERMISSION_DENIED:settings:edit");
    EXPECT_FALSE(fs::exists(app.folder() / "backups" / today_name("manual")));
    EXPECT_TRUE(audit_rows(app, "backup").empty());
}

TEST(Backup, TheFolderKeepsTwentyOfItsOwnBackupsAndLeavesOtherFilesAlone) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    const fs::path folder = app.folder() / "backups";
    const auto now = fs::file_time_type::clock::now();
    const auto day = std::chrono::hours(24);

    // Nineteen older copies: with today's they make twenty, and nothing goes.
    empty_folder(folder);
    for (int i = 1; i <= 19; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "zarvo-2023-01-%02d-auto.db", i);
        write_file(folder / name, now - (30 - i) * day);
    }
    app.ok("backup_now", {{"token", token}});
    EXPECT_EQ(folder_names(folder).size(), 20u);

    // Twenty copies dated in the future (a clock that was wrong): the new one is the oldest
    // by time but is never the one deleted; the oldest other copy goes instead. Files of
    // other names, however old, are not the system's to delete.
    empty_folder(folder);
    for (int i = 1; i <= 20; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "zarvo-2030-01-%02d-auto.db", i);
        write_file(folder / name, now + i * day);
    }
    for (const char* foreign : {"old.db", "old.DB", "notes.sqlite"}) write_file(folder / foreign, now - 400 * day);
    app.ok("backup_now", {{"token", token}});

    const auto names = folder_names(folder);
    EXPECT_TRUE(names.count(today_name("manual")));
    EXPECT_FALSE(names.count("zarvo-2030-01-01-auto.db"));
    EXPECT_TRUE(names.count("zarvo-2030-01-02-auto.db"));
    for (const char* foreign : {"old.db", "old.DB", "notes.sqlite"}) EXPECT_TRUE(names.count(foreign)) << foreign;
    EXPECT_EQ(names.size(), 23u);
}

TEST(Backup, AFailedBackupKeepsTheDaysEarlierCopy) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    const fs::path folder = app.folder() / "backups";
    set_setting(app.db(), "zarvo_name", "Before");
    app.ok("backup_now", {{"token", token}});
    const auto before = folder_names(folder);

    // VACUUM refuses to run inside an open transaction.
    set_setting(app.db(), "zarvo_name", "After");
    app.db().exec("BEGIN");
    const auto failed = run_backup(app.db(), app.state().db_path, "manual", now_ms());
    app.db().exec("ROLLBACK");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("transaction"), std::string::npos) << failed.error();
    EXPECT_EQ(setting_in_copy(folder / today_name("manual"), "zarvo_name"), "Before");
    EXPECT_EQ(folder_names(folder), before);
}

TEST(Backup, AFolderThatCannotBeMadeFailsWithTheSystemsMessageAndNeverStopsTheStart) {
    testing::TestApp app;
    testing::TempDir elsewhere;
    std::ofstream(elsewhere.path() / "backups") << "a file where the folder should be";
    const fs::path db_path = elsewhere.path() / "zarvo.db";

    const auto failed = run_backup(app.db(), db_path, "manual", now_ms());
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("(os error "), std::string::npos) << failed.error();

    app.db().execute("DELETE FROM settings WHERE key = 'last_auto_backup'");
    auto_backup(app.db(), db_path, march_1_2024_noon_utc);
    EXPECT_EQ(setting(app, "last_auto_backup"), "<none>");
}

TEST(Backup, TheAutomaticBackupRunsOncePerLocalDayUnlessSwitchedOff) {
    testing::TestApp app;
    const fs::path folder = app.folder() / "backups";
    const fs::path& db_path = app.state().db_path;
    // The start took today's.
    EXPECT_TRUE(fs::exists(folder / today_name("auto")));
    EXPECT_EQ(setting(app, "last_auto_backup"), date_from_ms(now_ms(), club_offset_minutes));

    auto_backup(app.db(), db_path, march_1_2024_noon_utc);
    EXPECT_TRUE(fs::exists(folder / "zarvo-2024-03-01-auto.db"));
    EXPECT_EQ(setting(app, "last_auto_backup"), "2024-03-01");

    // Exactly "0" switches it off; every other value leaves it on.
    set_setting(app.db(), "auto_backup", "0");
    auto_backup(app.db(), db_path, march_1_2024_noon_utc + ms_per_day);
    EXPECT_FALSE(fs::exists(folder / "zarvo-2024-03-02-auto.db"));
    EXPECT_EQ(setting(app, "last_auto_backup"), "2024-03-01");

    std::int64_t day = 2;
    for (const char* still_on : {"00", "off", "false", "", " 0"}) {
        set_setting(app.db(), "auto_backup", still_on);
        const std::int64_t instant = march_1_2024_noon_utc + (day - 1) * ms_per_day;
        auto_backup(app.db(), db_path, instant);
        EXPECT_TRUE(fs::exists(folder / backup_file_name(instant, "auto"))) << "'" << still_on << "'";
        ++day;
    }

    // A second start on a day that already has its copy takes none.
    const std::int64_t last_day = march_1_2024_noon_utc + (day - 2) * ms_per_day;
    fs::remove(folder / backup_file_name(last_day, "auto"));
    auto_backup(app.db(), db_path, last_day);
    EXPECT_FALSE(fs::exists(folder / backup_file_name(last_day, "auto")));
}

}  // namespace
}  // namespace zarvo
