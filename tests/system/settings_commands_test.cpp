// The general settings screen: what it may read and write, the card fee, system information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/system_test_support.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"

namespace zarvo {
namespace {

using testing::audit_rows;
using testing::setting;

// Calls the settings commands with sessions of differing permissions, then checks the replies, the
// stored rows and the update_settings entries of the audit log. The settings table also holds rows
// of other commands, so get_settings and save_settings work from a list of editable keys and pass
// over the rest. A general save is all or nothing: values are trimmed and checked, and a refusal
// leaves settings and log unchanged. The card fee has its own command, with its own permission
// rule and no update_settings entry.
TEST(SettingsCommands, ANewClubSeesTheThirtyOneEditableDefaultsAndNothingElse) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    // Rows of the same table that belong to other commands or to the system itself.
    set_setting(app.db(), "language", "en");
    set_setting(app.db(), "wa_token", "secret");
    set_setting(app.db(), "brand_mode", "dark");
    set_setting(app.db(), "last_auto_backup", "2024-03-01");

    const Json settings = app.ok("get_settings", {{"token", token}});
    EXPECT_EQ(settings.size(), 31u);
    EXPECT_EQ(settings["zarvo_name"], "Kestrum");
    EXPECT_EQ(settings["currency"], "EGP");
    EXPECT_EQ(settings["checkin_cooldown_min"], "60");
    // The first two keys are editable but have no row until somebody saves them; the others stay
    // out of the reply even when their rows exist.
    for (const char* hidden : {"expense_categories", "receipt_footer", "language", "wa_token", "brand_mode",
                               "last_auto_backup", "finance_backfill_v1", "rbac_defaults_v2"}) {
        EXPECT_FALSE(settings.contains(hidden)) << hidden;
    }

    app.ok("save_settings", {{"token", token}, {"values", {{"expense_categories", "Rent,Salaries"}, {"receipt_footer", ""}}}});
    const Json after = app.ok("get_settings", {{"token", token}});
    // 31 + 2 = 33: a setting saved as an empty text still has a row and is listed.
    EXPECT_EQ(after.size(), 33u);
    EXPECT_EQ(after["expense_categories"], "Rent,Salaries");
}

TEST(SettingsCommands, SaveTrimsEditableKeysIgnoresOthersAndNamesEveryKeyInTheLog) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    set_setting(app.db(), "wa_token", "kept");

    // Keys outside the editable list do not make the save fail; they are dropped while the other
    // values go through.
    app.ok("save_settings", {{"token", token},
                             {"values",
                              {{"zarvo_name", "  Iron Temple \u00A0"},
                               {"zarvo_address", " \t "},
                               {"language", "ar"},
                               {"wa_token", "stolen"}}}});
    EXPECT_EQ(setting(app, "zarvo_name"), "Iron Temple");
    // Blank input is trimmed to an empty text and stored, replacing what was there.
    EXPECT_EQ(setting(app, "zarvo_address"), "");
    EXPECT_EQ(setting(app, "language"), "<none>");
    EXPECT_EQ(setting(app, "wa_token"), "kept");

    const auto rows = audit_rows(app, "update_settings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    std::string details = rows[0].details.value_or("");
    // The log names the keys that were sent, including the two that were ignored, so an attempt to
    // write them leaves a trace.
    for (const char* key : {"zarvo_name", "zarvo_address", "language", "wa_token"}) {
        EXPECT_NE(details.find(key), std::string::npos) << key;
    }
    // Three commas separate four keys, so nothing is named twice and nothing else is added.
    EXPECT_EQ(std::count(details.begin(), details.end(), ','), 3);

    app.ok("save_settings", {{"token", token}, {"values", Json::object()}});
    const auto after_empty = audit_rows(app, "update_settings");
    ASSERT_EQ(after_empty.size(), 2u);
    // An empty save is logged too, with empty details rather than NULL.
    EXPECT_EQ(after_empty[1].details, std::optional<std::string>(""));
}

TEST(SettingsCommands, AFailedSaveChangesNoSettingAndLogsNothing) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    // The trigger fires on an UPDATE of the zarvo_phone row, so the test relies on the save
    // updating the existing row rather than deleting and inserting it again.
    app.db().exec(
        "CREATE TRIGGER refuse_phone BEFORE UPDATE ON settings WHEN NEW.key = 'zarvo_phone'\n"
        "BEGIN SELECT RAISE(ABORT, 'phone refused'); END");

    // zarvo_name is gone through before zarvo_phone, so a write-as-you-go save would keep it.
    EXPECT_EQ(app.error("save_settings",
                        {{"token", token}, {"values", {{"zarvo_name", "Changed"}, {"zarvo_phone", "0100"}}}}),
              "phone refused");
    EXPECT_EQ(setting(app, "zarvo_name"), "Kestrum");
    // The log entry must not outlast the failed save, or it would report a change that never
    // happened.
    EXPECT_TRUE(audit_rows(app, "update_settings").empty());
}

// A number a club could not mean (a reward of 999,999,999,999 days moved an end date to the year
// 2,737,909,034) is refused before anything is written.
TEST(SettingsCommands, NumericSettingsAreWholeNumbersWithinTheirRange) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    // The limits themselves are allowed: 365 days and 1000000000000 pass, while 1000000000001 is
    // refused. Surrounding spaces are trimmed before the number is read, as in " 14 ", and an
    // empty value is accepted. The last row shows that a text setting may hold digits beyond any
    // of these ranges.
    const struct {
        const char* key;
        const char* value;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {"referral_reward_days", "999999999999", "The setting referral_reward_days must be a whole number from 0 to 365"},
        {"referral_reward_days", "-1", "The setting referral_reward_days must be a whole number from 0 to 365"},
        {"referral_reward_days", "365", nullptr},
        {"referral_reward_days", " 14 ", nullptr},
        {"referral_reward_days", "", nullptr},
        {"avg_stay_min", "29", "The setting avg_stay_min must be a whole number from 30 to 240"},
        {"tax_percent", "14.5", "The setting tax_percent must be a whole number from 0 to 100"},
        {"checkin_cooldown_min", "ten", "The setting checkin_cooldown_min must be a whole number from 0 to 1440"},
        {"zarvo_capacity", "0", "The setting zarvo_capacity must be a whole number from 1 to 100000"},
        {"monthly_target", "1000000000000", nullptr},
        {"monthly_target", "1000000000001", "The setting monthly_target must be a whole number from 0 to 1000000000000"},
        {"zarvo_name", "999999999999", nullptr},
    };
    // The cases share one app, so an accepted value is still stored when the next case begins;
    // "before" is therefore read anew each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // Resets the companion value, so that "after" can only come from the save of this case.
        set_setting(app.db(), "zarvo_address", "before");
        const std::string before = setting(app, c.key);
        const std::size_t audits = audit_rows(app, "update_settings").size();
        // The other value of the same save is kept back with the refused one.
        const Json values = {{"zarvo_address", "after"}, {c.key, c.value}};
        if (c.refusal) {
            EXPECT_EQ(app.error("save_settings", {{"token", token}, {"values", values}}), c.refusal);
            EXPECT_EQ(setting(app, c.key), before);
            EXPECT_EQ(setting(app, "zarvo_address"), "before");
            EXPECT_EQ(audit_rows(app, "update_settings").size(), audits);
        } else {
            app.ok("save_settings", {{"token", token}, {"values", values}});
            EXPECT_EQ(setting(app, "zarvo_address"), "after");
        }
    }
    app.ok("set_language", {{"lang", "ar"}});
    // The refusal is translated as well. 8 is just above the upper limit of 7 visits.
    EXPECT_EQ(app.error("save_settings", {{"token", token}, {"values", {{"streak_min_visits", "8"}}}}),
              "قيمة الإعداد streak_min_visits لازم تكون رقم صحيح من 1 لـ 7");
    app.ok("set_language", {{"lang", "en"}});
}

TEST(SettingsCommands, OnlySettingsEditorsMaySave) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // This session is valid but lacks settings:edit, so the refusal below is about permission and
    // not about signing in.
    const std::string reception = testing::sign_in_with_keys(app, admin, {"members:view", "qr:create"});

    EXPECT_EQ(app.error("save_settings", {{"token", reception}, {"values", {{"zarvo_name", "X"}}}}),
              "PERMISSION_DENIED:settings:edit");
    EXPECT_EQ(setting(app, "zarvo_name"), "Kestrum");
    EXPECT_TRUE(audit_rows(app, "update_settings").empty());
    // Reading needs nothing beyond a session.
    EXPECT_EQ(app.ok("get_settings", {{"token", reception}})["zarvo_name"], "Kestrum");
    EXPECT_EQ(app.error("get_settings", {{"token", "nobody"}}), "SESSION_INVALID");
}

TEST(SettingsCommands, TheCardFeeIsNeverStoredNegativeAndReadsZeroWhenUnreadable) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // qr:create is enough to set the fee, without settings:edit.
    const std::string card_desk = testing::sign_in_with_keys(app, admin, {"qr:create"});
    const std::string viewer = testing::sign_in_with_keys(app, admin, {"qr:view"});

    const struct {
        std::int64_t fee;
        // Negative fees are raised to 0, down to the smallest 64-bit value. The last entry leaves
        // 100000 stored, which the next loop relies on.
        const char* stored;
    } fees[] = {{-5, "0"}, {0, "0"}, {150, "150"}, {INT64_MIN, "0"}, {100'000, "100000"}};
    for (const auto& c : fees) {
        app.ok("set_qr_card_fee", {{"token", card_desk}, {"fee", c.fee}});
        EXPECT_EQ(setting(app, "qr_card_fee"), c.stored) << c.fee;
        EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), parse_i64(c.stored).value());
    }
    // Too high a fee is refused instead of lowered, unlike a negative one, and the fee stored
    // before stays.
    for (const std::int64_t fee : {std::int64_t{100'001}, INT64_MAX}) {
        EXPECT_EQ(app.error("set_qr_card_fee", {{"token", card_desk}, {"fee", fee}}),
                  "The setting qr_card_fee must be a whole number from 0 to 100000");
        EXPECT_EQ(setting(app, "qr_card_fee"), "100000");
    }
    // The refusal names settings:edit, although qr:create alone let card_desk through above.
    EXPECT_EQ(app.error("set_qr_card_fee", {{"token", viewer}, {"fee", 10}}), "PERMISSION_DENIED:settings:edit");
    // A fraction fails while the arguments are read, before the command's own range check, so even
    // an admin gets this different message.
    EXPECT_TRUE(app.error("set_qr_card_fee", {{"token", admin}, {"fee", 1.5}}).starts_with("invalid args `fee`"));
    EXPECT_TRUE(audit_rows(app, "update_settings").empty());

    for (const char* unreadable : {"ten", "12.5", ""}) {
        set_setting(app.db(), "qr_card_fee", unreadable);
        EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 0) << unreadable;
    }
    // A fee stored before the range was checked is read within it.
    set_setting(app.db(), "qr_card_fee", "9223372036854775807");
    // Reading limits the value to the range without rewriting the row: the largest 64-bit number
    // comes back as 100,000.
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 100'000);
    set_setting(app.db(), "qr_card_fee", " 75 ");
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 75);
    app.db().execute("DELETE FROM settings WHERE key = 'qr_card_fee'");
    // A missing row reads as 0, the same as an unreadable one.
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 0);
}

TEST(SettingsCommands, SystemInformationNamesTheDatabaseItsBackupsAndTheLastAutomaticBackup) {
    testing::TestApp app;
    // The empty list gives a session without any permission keys, and that is enough to read
    // system information.
    const std::string token = testing::sign_in_with_keys(app, testing::sign_in_admin(app), {});

    const Json info = app.ok("get_system_info", {{"token", token}});
    EXPECT_EQ(info["dbPath"], (app.folder() / "zarvo.db").string());
    EXPECT_EQ(info["backupDir"], (app.folder() / "backups").string());
    EXPECT_EQ(info["version"], "0.1.3");
    // The start took today's automatic backup.
    EXPECT_EQ(info["lastBackup"], date_from_ms(now_ms(), club_offset_minutes));

    app.db().execute("DELETE FROM settings WHERE key = 'last_auto_backup'");
    // Without a recorded backup the field is still present, as an empty text rather than null.
    EXPECT_EQ(app.ok("get_system_info", {{"token", token}})["lastBackup"], "");
}

}  // namespace
}  // namespace zarvo
