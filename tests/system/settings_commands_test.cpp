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
    for (const char* hidden : {"expense_categories", "receipt_footer", "language", "wa_token", "brand_mode",
                               "last_auto_backup", "finance_backfill_v1", "rbac_defaults_v2"}) {
        EXPECT_FALSE(settings.contains(hidden)) << hidden;
    }

    app.ok("save_settings", {{"token", token}, {"values", {{"expense_categories", "Rent,Salaries"}, {"receipt_footer", ""}}}});
    const Json after = app.ok("get_settings", {{"token", token}});
    EXPECT_EQ(after.size(), 33u);
    EXPECT_EQ(after["expense_categories"], "Rent,Salaries");
}

TEST(SettingsCommands, SaveTrimsEditableKeysIgnoresOthersAndNamesEveryKeyInTheLog) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    set_setting(app.db(), "wa_token", "kept");

    app.ok("save_settings", {{"token", token},
                             {"values",
                              {{"zarvo_name", "  Iron Temple \u00A0"},
                               {"zarvo_address", " \t "},
                               {"language", "ar"},
                               {"wa_token", "stolen"}}}});
    EXPECT_EQ(setting(app, "zarvo_name"), "Iron Temple");
    EXPECT_EQ(setting(app, "zarvo_address"), "");
    EXPECT_EQ(setting(app, "language"), "<none>");
    EXPECT_EQ(setting(app, "wa_token"), "kept");

    const auto rows = audit_rows(app, "update_settings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    std::string details = rows[0].details.value_or("");
    for (const char* key : {"zarvo_name", "zarvo_address", "language", "wa_token"}) {
        EXPECT_NE(details.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(std::count(details.begin(), details.end(), ','), 3);

    app.ok("save_settings", {{"token", token}, {"values", Json::object()}});
    const auto after_empty = audit_rows(app, "update_settings");
    ASSERT_EQ(after_empty.size(), 2u);
    EXPECT_EQ(after_empty[1].details, std::optional<std::string>(""));
}

TEST(SettingsCommands, AFailedSaveChangesNoSettingAndLogsNothing) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    app.db().exec(
        "CREATE TRIGGER refuse_phone BEFORE UPDATE ON settings WHEN NEW.key = 'zarvo_phone'\n"
        "BEGIN SELECT RAISE(ABORT, 'phone refused'); END");

    // zarvo_name is gone through before zarvo_phone, so a write-as-you-go save would keep it.
    EXPECT_EQ(app.error("save_settings",
                        {{"token", token}, {"values", {{"zarvo_name", "Changed"}, {"zarvo_phone", "0100"}}}}),
              "phone refused");
    EXPECT_EQ(setting(app, "zarvo_name"), "Kestrum");
    EXPECT_TRUE(audit_rows(app, "update_settings").empty());
}

TEST(SettingsCommands, OnlySettingsEditorsMaySave) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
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
    const std::string card_desk = testing::sign_in_with_keys(app, admin, {"qr:create"});
    const std::string viewer = testing::sign_in_with_keys(app, admin, {"qr:view"});

    const struct {
        std::int64_t fee;
        const char* stored;
    } fees[] = {{-5, "0"}, {0, "0"}, {150, "150"}, {INT64_MIN, "0"}, {INT64_MAX, "9223372036854775807"}};
    for (const auto& c : fees) {
        app.ok("set_qr_card_fee", {{"token", card_desk}, {"fee", c.fee}});
        EXPECT_EQ(setting(app, "qr_card_fee"), c.stored) << c.fee;
        EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), parse_i64(c.stored).value());
    }
    EXPECT_EQ(app.error("set_qr_card_fee", {{"token", viewer}, {"fee", 10}}), "PERMISSION_DENIED:settings:edit");
    EXPECT_TRUE(app.error("set_qr_card_fee", {{"token", admin}, {"fee", 1.5}}).starts_with("invalid args `fee`"));
    EXPECT_TRUE(audit_rows(app, "update_settings").empty());

    for (const char* unreadable : {"ten", "12.5", ""}) {
        set_setting(app.db(), "qr_card_fee", unreadable);
        EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 0) << unreadable;
    }
    set_setting(app.db(), "qr_card_fee", " 75 ");
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 75);
    app.db().execute("DELETE FROM settings WHERE key = 'qr_card_fee'");
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", viewer}}), 0);
}

TEST(SettingsCommands, SystemInformationNamesTheDatabaseItsBackupsAndTheLastAutomaticBackup) {
    testing::TestApp app;
    const std::string token = testing::sign_in_with_keys(app, testing::sign_in_admin(app), {});

    const Json info = app.ok("get_system_info", {{"token", token}});
    EXPECT_EQ(info["dbPath"], (app.folder() / "zarvo.db").string());
    EXPECT_EQ(info["backupDir"], (app.folder() / "backups").string());
    EXPECT_EQ(info["version"], "0.1.3");
    // The start took today's automatic backup.
    EXPECT_EQ(info["lastBackup"], date_from_ms(now_ms(), club_offset_minutes));

    app.db().execute("DELETE FROM settings WHERE key = 'last_auto_backup'");
    EXPECT_EQ(app.ok("get_system_info", {{"token", token}})["lastBackup"], "");
}

}  // namespace
}  // namespace zarvo
