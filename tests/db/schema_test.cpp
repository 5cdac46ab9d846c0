// Any database file, new or left by an older version, ends with the same tables,
// columns, keys and indexes, and with the default settings of the chosen language.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/default_settings.hpp"
#include "db/query.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Reads SQLite's own catalogue back as plain strings, lists and maps, so that two database files
// can be compared with ordinary equality and a failed test prints the difference. Tests get a file
// by starting a TestApp, either on a new file or on a path prepared beforehand, and the creation
// or upgrade under test happens during that start. A file prepared by hand is written through a
// Database that goes out of scope before the TestApp opens the same path. The helpers then query
// the started database, and their results are checked against fixed values, the table of default
// settings, or a second database.
std::vector<std::string> column_strings(Database& db, const std::string& sql, const std::string& name,
                                        int columns) {
    std::vector<std::string> rows;
    auto statement = db.prepare(sql);
    statement.bind(1, name);
    while (statement.step()) {
        std::string row;
        for (int i = 0; i < columns; ++i) {
            // SQL NULL is spelled out so that it stays apart from an empty string; a column
            // without a default and one with an empty text would otherwise give the same row.
            row += statement.is_null(i) ? "NULL" : statement.text(i);
            // The separator follows the last column too, so a row of one column still ends in '|',
            // and the first column can be cut out by searching for the first '|'.
            row += '|';
        }
        rows.push_back(row);
    }
    return rows;
}

// Takes "table" or "index" as the catalogue spells them. Sorting by name makes the lists of two
// files comparable whatever order their objects were created in.
std::vector<std::string> names_of(Database& db, std::string_view type) {
    std::vector<std::string> names;
    // Names starting with sqlite_ belong to SQLite itself: sqlite_sequence appears once a table
    // uses AUTOINCREMENT, and sqlite_autoindex_ names stand for the indexes behind UNIQUE and
    // PRIMARY KEY. Counting them would tie the expected totals to SQLite's internals.
    auto statement = db.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' "
                                "ORDER BY name");
    statement.bind(1, type);
    while (statement.step()) names.push_back(statement.text(0));
    return names;
}

// Everything that makes two schemas behave alike: each table's columns in order with
// type, NOT NULL, default and key; its foreign keys; and its indexes with their columns.
std::map<std::string, std::vector<std::string>> schema_of(Database& db) {
    std::map<std::string, std::vector<std::string>> schema;
    for (const std::string& table : names_of(db, "table")) {
        auto& entry = schema[table];
        // cid is the column's position, so two tables with the same columns in a different order
        // compare as different. The column name notnull is quoted because NOTNULL is an SQL
        // operator.
        for (auto& row : column_strings(db, "SELECT cid, name, type, \"notnull\", dflt_value, pk "
                                            "FROM pragma_table_info(?1)", table, 6)) {
            entry.push_back("column " + row);
        }
        for (auto& row : column_strings(db, "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete "
                                            "FROM pragma_foreign_key_list(?1)", table, 7)) {
            entry.push_back("foreign key " + row);
        }
        for (auto& index : column_strings(db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1) "
                                              "ORDER BY name", table, 4)) {
            entry.push_back("index " + index);
            // Recovers the name from the joined row: "idx_a|1|c|0|" gives "idx_a". This needs name
            // to stay the first column of the query above.
            const std::string index_name = index.substr(0, index.find('|'));
            for (auto& row : column_strings(db, "SELECT seqno, name FROM pragma_index_info(?1)", index_name, 2)) {
                entry.push_back("  on " + row);
            }
        }
    }
    return schema;
}

std::vector<std::string> column_names(Database& db, const std::string& table) {
    std::vector<std::string> names;
    auto statement = db.prepare("SELECT name FROM pragma_table_info(?1)");
    statement.bind(1, table);
    while (statement.step()) names.push_back(statement.text(0));
    return names;
}

// Keyed by setting, so two files compare equal whatever order their rows are stored in.
std::map<std::string, std::string> settings_of(Database& db) {
    std::map<std::string, std::string> rows;
    auto statement = db.prepare("SELECT key, value FROM settings");
    while (statement.step()) rows[statement.text(0)] = statement.text(1);
    return rows;
}

// Covers the tables that names_of returns, so one comparison of the map reveals a row added to or
// removed from any of them, the audit log included.
std::map<std::string, std::int64_t> row_counts(Database& db) {
    std::map<std::string, std::int64_t> counts;
    for (const std::string& table : names_of(db, "table")) {
        // Table names come from the file's own catalogue, not from outside.
        counts[table] = query_i64(db, "SELECT COUNT(*) FROM \"" + table + "\"");
    }
    return counts;
}

// Looks only at the first column of the first row. Joining columns with || in the query checks
// several at once: one NULL operand makes the whole result NULL, which comes back here as "NULL"
// and fails the comparison.
std::string text_of(Database& db, std::string_view sql) {
    auto statement = db.prepare(sql);
    statement.expect_row();
    return statement.is_null(0) ? "NULL" : statement.text(0);
}

// A file as an earlier version left it: tables lacking the columns they gained later,
// no unique index on member codes (so two members may share one), members without a
// creation time, and a start date nobody can read.
void write_old_version_file(const fs::path& path, std::int64_t now) {
    Database old(path.string());
    // The rows are chosen for the repairs the tests look at. Q1 is held by three members and the
    // empty code by two; among those two, m-delta is inserted after m-gamma but starts a month
    // earlier, so insertion order and age give different answers. m-none has no code at all.
    old.exec(R"sql(
        CREATE TABLE members (
            id TEXT PRIMARY KEY, full_name TEXT NOT NULL, gender TEXT NOT NULL, phone_number TEXT NOT NULL,
            subscription_price INTEGER NOT NULL, subscription_start_date TEXT NOT NULL,
            subscription_end_date TEXT NOT NULL, package_id TEXT, offer_id TEXT, qr_code TEXT);
        CREATE TABLE packages (
            id TEXT PRIMARY KEY, name TEXT NOT NULL, price INTEGER NOT NULL, duration_days INTEGER NOT NULL,
            notes TEXT, created_at INTEGER NOT NULL);
        CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
        CREATE TABLE attendance_logs (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
            timestamp INTEGER NOT NULL, method TEXT NOT NULL);
        CREATE TABLE users (
            id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL, full_name TEXT NOT NULL, password_hash TEXT NOT NULL,
            active INTEGER NOT NULL DEFAULT 1, last_login INTEGER, created_at INTEGER NOT NULL,
            is_super_admin INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE sessions (
            token TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL);
        CREATE TABLE orders (
            id TEXT PRIMARY KEY, member_id TEXT REFERENCES members(id) ON DELETE SET NULL,
            total_amount INTEGER NOT NULL, tax_amount INTEGER NOT NULL, discount_amount INTEGER NOT NULL,
            loyalty_points_earned INTEGER NOT NULL DEFAULT 0, loyalty_points_spent INTEGER NOT NULL DEFAULT 0,
            payment_status TEXT NOT NULL, created_at INTEGER NOT NULL);

        INSERT INTO members VALUES
            ('1700000000000', 'Clock Id', 'male', '0100', 500, '2023-11-01', '2023-12-01', NULL, NULL, 'Q1'),
            ('m-alpha', 'Alpha', 'male', '0101', 500, '2024-01-05', '2024-02-05', NULL, NULL, 'Q1'),
            ('m-beta', 'Beta', 'female', '0102', 500, 'not a date', '2024-02-05', NULL, NULL, 'Q1'),
            ('m-gamma', 'Gamma', 'female', '0103', 500, '2024-02-01', '2024-03-01', NULL, NULL, ''),
            ('m-delta', 'Delta', 'male', '0104', 500, '2024-01-01', '2024-02-01', NULL, NULL, ''),
            ('m-solo', 'Solo', 'male', '0105', 500, '2024-03-01', '2024-04-01', NULL, NULL, 'Q2'),
            ('m-none', 'None', 'male', '0106', 500, '2024-03-01', '2024-04-01', NULL, NULL, NULL);
        INSERT INTO packages VALUES ('p1', 'Monthly', 500, 30, NULL, 1);
        INSERT INTO attendance_logs (member_id, timestamp, method) VALUES ('m-solo', 1, 'qr');
        INSERT INTO users VALUES ('u1', 'owner@club.test', 'Owner', 'x', 1, NULL, 1, 1);
        INSERT INTO settings VALUES ('zarvo_name', 'Iron Temple');
    )sql");
    // Times are in milliseconds: the first session ended one millisecond before now, and the
    // second lasts another hour, long enough not to run out while the test is running.
    old.execute("INSERT INTO sessions VALUES ('expired', 'u1', ?1, 0), ('live', 'u1', ?2, 0)", now - 1,
                now + 3'600'000);
}

TEST(Schema, ANewFileHasEveryTableIndexAndAddedColumn) {
    testing::TestApp app;
    Database& db = app.db();
    EXPECT_EQ(names_of(db, "table").size(), 45u);
    EXPECT_EQ(names_of(db, "index").size(), 30u);
    // SQLite keeps this switch per connection and normally leaves it off, in which case ON DELETE
    // actions are parsed but not carried out.
    EXPECT_EQ(query_i64(db, "PRAGMA foreign_keys"), 1);

    const auto members = column_names(db, "members");
    // ASSERT rather than EXPECT: a shorter list must end the test here, since members[28] below
    // would read past its end.
    ASSERT_EQ(members.size(), 29u);
    EXPECT_EQ(members[7], "package_id");
    EXPECT_EQ(members[28], "family_id");
    const auto users = column_names(db, "users");
    ASSERT_EQ(users.size(), 11u);
    EXPECT_EQ(users[10], "phone");
    EXPECT_EQ(column_names(db, "orders").size(), 16u);
    EXPECT_EQ(column_names(db, "day_passes").size(), 12u);
}

TEST(Schema, ANewFileStartsWithTheEnglishDefaults) {
    testing::TestApp app;
    const auto settings = settings_of(app.db());
    EXPECT_TRUE(ui_english);
    ASSERT_EQ(default_settings().size(), 32u);
    for (const DefaultSetting& setting : default_settings()) {
        // Checked first because at() on the next line throws for a missing key, which would hide
        // which setting was absent.
        ASSERT_TRUE(settings.contains(std::string(setting.key))) << setting.key;
        EXPECT_EQ(settings.at(std::string(setting.key)), setting.english) << setting.key;
    }
    EXPECT_EQ(settings.at("currency"), "EGP");
    EXPECT_EQ(settings.at("zarvo_name"), "Kestrum");
    EXPECT_EQ(settings.at("default_password"), "keplo947");
    EXPECT_EQ(settings.at("zarvo_phone"), "");
    // The 73 characters are the 71 of the first clause, one line break and the "2" that opens the
    // next clause, so this also pins that a single line break separates them.
    EXPECT_EQ(settings.at("contract_terms").substr(0, 73),
              "1. The membership is personal and cannot be transferred to anyone else.\n2");
    EXPECT_FALSE(settings.at("contract_terms").ends_with("\n"));
    // No language is stored until one is chosen, so a file without this row means English.
    EXPECT_FALSE(settings.contains("language"));
}

TEST(Schema, AnArabicFileStartsWithTheArabicDefaults) {
    // Starting on this file turns ui_english off, while another test in the same program expects
    // it on. Declared first, this object is destroyed last, after the app below.
    const testing::LanguageKept language;
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    {
        Database old(path.string());
        // Only the stored language exists beforehand. The start has to read it before it fills in
        // the missing settings, or the English texts would be written.
        old.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                 "INSERT INTO settings VALUES ('language', 'ar');");
    }
    testing::TestApp app(path);
    EXPECT_FALSE(ui_english);
    const auto settings = settings_of(app.db());
    // Goes through the settings that do not depend on the language too, so the Arabic column of
    // the table must be filled in for those as well.
    for (const DefaultSetting& setting : default_settings()) {
        EXPECT_EQ(settings.at(std::string(setting.key)), setting.arabic) << setting.key;
    }
    EXPECT_EQ(settings.at("currency"), "ج.م");
    EXPECT_EQ(settings.at("opening_hours"), "من 7 الصبح لـ 12 بالليل");
    EXPECT_EQ(settings.at("qr_card_fee"), "0");
}

// Pins both the set of language-dependent settings and their order in the table. A setting newly
// marked as language-dependent has to be added to the list here.
TEST(Schema, DefaultSettingsTableKnowsWhichTextsFollowTheLanguage) {
    std::vector<std::string> localized;
    for (const DefaultSetting& setting : language_dependent_defaults()) {
        localized.emplace_back(setting.key);
        EXPECT_TRUE(setting.language_dependent);
        EXPECT_NE(setting.arabic, setting.english);
    }
    EXPECT_EQ(localized, (std::vector<std::string>{"currency", "kiosk_message", "opening_hours", "contract_terms"}));
    ASSERT_NE(find_default_setting("kiosk_message"), nullptr);
    // The argument tells whether English is wanted, so false selects the Arabic text; a setting
    // that ignores the language gives its one value either way.
    EXPECT_EQ(find_default_setting("kiosk_message")->value(false), "يلا نكسّر الدنيا النهارده 💪");
    EXPECT_EQ(find_default_setting("checkin_cooldown_min")->value(false), "60");
    EXPECT_FALSE(find_default_setting("checkin_cooldown_min")->language_dependent);
    // An unknown key gives a null pointer, so callers must check before using the result. The
    // language itself is not a default setting.
    EXPECT_EQ(find_default_setting("language"), nullptr);
}

// Because schema_of records positions, a column added to the schema must land in the same place on
// both routes: in a new file and in one that gains it by upgrade.
TEST(Schema, AnUpgradedOldFileEndsWithTheSameSchemaAsANewOne) {
    testing::TestApp fresh;
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    write_old_version_file(path, now_ms());
    testing::TestApp upgraded(path);

    const auto expected = schema_of(fresh.db());
    const auto actual = schema_of(upgraded.db());
    // Must hold before the loop: actual.at(table) throws if the upgraded file lacks a table that
    // the new one has.
    ASSERT_EQ(names_of(upgraded.db(), "table"), names_of(fresh.db(), "table"));
    for (const auto& [table, description] : expected) {
        EXPECT_EQ(actual.at(table), description) << "table " << table;
    }
    EXPECT_EQ(names_of(upgraded.db(), "index"), names_of(fresh.db(), "index"));

    // The old rows are still there, with the added columns at their defaults.
    Database& db = upgraded.db();
    // phone is expected to be NULL, and joining NULL with || would turn the whole text into NULL,
    // so IFNULL gives it a visible word.
    EXPECT_EQ(text_of(db, "SELECT gender_scope || '/' || IFNULL(phone, 'none') FROM users WHERE id = 'u1'"),
              "all/none");
    EXPECT_EQ(text_of(db, "SELECT active || '/' || sessions FROM packages WHERE id = 'p1'"), "1/0");
    // The defaults fill gaps only: a name already stored survives the start.
    EXPECT_EQ(text_of(db, "SELECT value FROM settings WHERE key = 'zarvo_name'"), "Iron Temple");
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM attendance_logs WHERE user_id IS NULL"), 1);
}

TEST(Schema, UpgradeKeepsTheEarliestMemberOnASharedCodeAndAuditsTheOthers) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    write_old_version_file(path, now_ms());
    testing::TestApp app(path);
    Database& db = app.db();

    // For Q1 the member with the numeric id is earliest, at 1700000000000 ms (November 2023),
    // ahead of m-alpha in January 2024. m-beta loses although its creation time ends as 0, so an
    // unknown time does not count as earliest. The empty code is shared like any other: m-delta,
    // starting 2024-01-01, keeps it, and m-gamma, starting 2024-02-01, gets NULL. A unique index
    // accepts several NULLs but only one empty string.
    const struct {
        const char* member;
        const char* code;
    } expected[] = {
        {"1700000000000", "Q1"}, {"m-alpha", "NULL"}, {"m-beta", "NULL"}, {"m-gamma", "NULL"},
        {"m-delta", ""},         {"m-solo", "Q2"},    {"m-none", "NULL"},
    };
    for (const auto& row : expected) {
        auto statement = db.prepare("SELECT qr_code FROM members WHERE id = ?1");
        statement.bind(1, row.member);
        statement.expect_row();
        EXPECT_EQ(statement.is_null(0) ? "NULL" : statement.text(0), row.code) << row.member;
    }
    std::vector<std::string> audited;
    auto audit = db.prepare("SELECT resource_id FROM audit_logs WHERE action = 'clear_duplicate_qr_code' "
                            "AND resource_type = 'members' ORDER BY resource_id");
    while (audit.step()) audited.push_back(audit.text(0));
    // Exactly the members whose code was taken away. m-none also ends with NULL but had no code to
    // lose, so it leaves no audit entry.
    EXPECT_EQ(audited, (std::vector<std::string>{"m-alpha", "m-beta", "m-gamma"}));

    // The index now holds: a second member may not take a code in use.
    EXPECT_THROW(db.execute("UPDATE members SET qr_code = 'Q2' WHERE id = 'm-none'"), DbError);
}

TEST(Schema, UpgradeGivesOldMembersACreationTimeWhereOneCanBeTold) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    write_old_version_file(path, now_ms());
    testing::TestApp app(path);

    // An id that is itself a time in milliseconds wins over the start date: the first member
    // starts on 2023-11-01, which would give 1698796800000, yet 1700000000000 is expected. Other
    // ids fall back to midnight UTC of the start date, and 0 stands for unknown.
    const struct {
        const char* member;
        std::int64_t created_at;
    } expected[] = {
        {"1700000000000", 1'700'000'000'000},
        {"m-alpha", 1'704'412'800'000},  // 2024-01-05 00:00 UTC
        {"m-beta", 0},                   // its start date cannot be read
    };
    for (const auto& row : expected) {
        EXPECT_EQ(query_i64(app.db(), "SELECT created_at FROM members WHERE id = ?1", std::string(row.member)),
                  row.created_at)
            << row.member;
    }
}

TEST(Schema, StartUpPurgesOnlyExpiredSessions) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    write_old_version_file(path, now_ms());
    testing::TestApp app(path);
    // The two tokens are looked up separately, so a purge that removed both, or neither, fails one
    // of these checks.
    EXPECT_EQ(query_i64(app.db(), "SELECT COUNT(*) FROM sessions WHERE token = 'expired'"), 0);
    EXPECT_EQ(query_i64(app.db(), "SELECT COUNT(*) FROM sessions WHERE token = 'live'"), 1);
}

// These tables lack even columns that the other old file already has. Their rows must survive,
// with the added columns filled by defaults rather than left NULL.
TEST(Schema, UpgradeRepairsTablesThatLackTodaysBaseColumns) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    {
        Database old(path.string());
        old.exec(R"sql(
            CREATE TABLE qr_codes (code TEXT PRIMARY KEY, assigned_member_id TEXT);
            CREATE TABLE offers (id TEXT PRIMARY KEY, name TEXT NOT NULL);
            CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL);
            INSERT INTO qr_codes VALUES ('C-1', NULL);
            INSERT INTO offers VALUES ('o1', 'Ramadan');
            INSERT INTO users VALUES ('u1', 'a@b.test');
        )sql");
    }
    testing::TestApp app(path);
    Database& db = app.db();
    EXPECT_EQ(text_of(db, "SELECT batch_id || '/' || created_at || '/' || code_format FROM qr_codes"),
              "legacy/0/qr");
    EXPECT_EQ(text_of(db, "SELECT offer_type || '/' || value || '/' || active FROM offers"), "percent/0/1");
    const auto users = column_names(db, "users");
    // The same eleven columns as in a new file but in a different order, since SQLite appends an
    // added column at the end: here full_name and the others that were missing come after
    // shift_start and gender_scope. Statements on users should therefore name their columns and
    // not count on positions.
    EXPECT_EQ(users, (std::vector<std::string>{"id", "email", "shift_start", "gender_scope", "full_name",
                                                "password_hash", "active", "last_login", "created_at",
                                                "is_super_admin", "phone"}));
}

// Takes three starts. The first makes the file and the test then disturbs it, the second repairs
// it, and the third must find nothing left to do. The snapshot is taken after the second start
// because that one is still expected to change rows.
TEST(Schema, StartingTwiceChangesNothingAndRestoresDeletedDefaults) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "zarvo.db";
    std::map<std::string, std::vector<std::string>> schema;
    std::map<std::string, std::string> settings;
    std::map<std::string, std::int64_t> counts;
    {
        testing::TestApp first(path);
        Database& db = first.db();
        set_setting(db, "checkin_cooldown_min", "15");
        db.execute("DELETE FROM settings WHERE key = 'day_pass_price'");
        // A creation time of 0 means not yet known, so the next start should fill in the first
        // two, one from its id and one from its start date. The 123 is implausibly early but not
        // 0, and has to be kept.
        db.exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price,"
                " subscription_start_date, subscription_end_date, created_at) VALUES"
                " ('1712345678901', 'A', 'male', '1', 0, '2024-01-05', '2024-02-05', 0),"
                " ('m-late', 'B', 'male', '2', 0, '2024-01-05', '2024-02-05', 0),"
                " ('m-known', 'C', 'male', '3', 0, '2024-01-05', '2024-02-05', 123)");
    }
    {
        testing::TestApp second(path);
        Database& db = second.db();
        EXPECT_EQ(get_setting(db, "checkin_cooldown_min"), "15");
        // The deleted row is back at its default of 50, while the edited cooldown above keeps its
        // 15: a start restores missing settings and leaves changed ones alone.
        EXPECT_EQ(get_setting(db, "day_pass_price"), "50");
        EXPECT_EQ(query_i64(db, "SELECT created_at FROM members WHERE id = '1712345678901'"), 1'712'345'678'901);
        EXPECT_EQ(query_i64(db, "SELECT created_at FROM members WHERE id = 'm-late'"), 1'704'412'800'000);
        EXPECT_EQ(query_i64(db, "SELECT created_at FROM members WHERE id = 'm-known'"), 123);
        schema = schema_of(db);
        settings = settings_of(db);
        counts = row_counts(db);
    }
    testing::TestApp third(path);
    EXPECT_EQ(schema_of(third.db()), schema);
    EXPECT_EQ(settings_of(third.db()), settings);
    // Equal counts also show that a repeated start writes no further audit entries or duplicate
    // defaults.
    EXPECT_EQ(row_counts(third.db()), counts);
}

// Depends on foreign keys being enforced on the app's connection; otherwise the deletes would
// succeed and leave the dependent rows untouched.
TEST(Schema, DeletesFollowTheDeclaredForeignKeyActions) {
    testing::TestApp app;
    Database& db = app.db();
    db.exec(R"sql(
        INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,
                             subscription_end_date, created_at)
            VALUES ('m1', 'Mona', 'female', '1', 0, '2024-01-01', '2024-02-01', 1);
        INSERT INTO attendance_logs (member_id, timestamp, method) VALUES ('m1', 1, 'qr');
        INSERT INTO subscriptions (id, member_id, start_date, end_date, created_at)
            VALUES ('s1', 'm1', '2024-01-01', '2024-02-01', 1);
        INSERT INTO orders (id, member_id, total_amount, tax_amount, discount_amount, payment_status, created_at)
            VALUES ('ORD-1', 'm1', 10, 0, 0, 'paid', 1);
        INSERT INTO order_items (order_id, product_id, quantity, unit_price) VALUES ('ORD-1', 'p', 1, 10);
        INSERT INTO payments (id, member_id, kind, amount, created_at) VALUES ('pay1', 'm1', 'pos', 10, 1);
        INSERT INTO users (id, email, full_name, password_hash, created_at) VALUES ('u1', 'a@b', 'A', 'h', 1);
        INSERT INTO sessions VALUES ('t1', 'u1', 9999999999999, 1);
        INSERT INTO audit_logs (user_id, action, resource_type, timestamp) VALUES ('u1', 'login', 'auth', 1);
    )sql");
    // Both parents go first and their dependents are examined afterwards, so whatever changed in
    // the other tables was done by the foreign keys and not by a statement of the test.
    db.exec("DELETE FROM members WHERE id = 'm1'; DELETE FROM users WHERE id = 'u1';");
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM attendance_logs"), 0);
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM subscriptions"), 0);
    // The order outlives its member with the link set to NULL, so sales totals do not shrink. Its
    // item stays too, because an item hangs on the order and not on the member.
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM orders WHERE member_id IS NULL"), 1);
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM order_items"), 1);
    // A payment keeps the id of the deleted member, unlike an order: the record still tells who
    // paid.
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM payments WHERE member_id = 'm1'"), 1);
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM sessions"), 0);
    // The audit entry remains after its user is gone, with only the link cleared.
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM audit_logs WHERE action = 'login' AND user_id IS NULL"), 1);

    db.exec("DELETE FROM orders WHERE id = 'ORD-1'");
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM order_items"), 0);
    // A log-like table never reuses an id, even after deletions.
    db.exec("INSERT INTO message_logs (body, created_at) VALUES ('a', 1); DELETE FROM message_logs;"
            "INSERT INTO message_logs (body, created_at) VALUES ('b', 1);");
    // The first row had id 1 and was deleted, leaving the table empty. A plain INTEGER PRIMARY KEY
    // would hand out 1 again; AUTOINCREMENT remembers the highest id used and gives 2.
    EXPECT_EQ(query_i64(db, "SELECT id FROM message_logs"), 2);
}

}  // namespace
}  // namespace zarvo
