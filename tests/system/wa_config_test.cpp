// The WhatsApp Cloud API configuration: saved by settings editors, read by those who send.
#include <gtest/gtest.h>

#include <string>

#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"

namespace zarvo {
namespace {

using testing::audit_rows;
using testing::setting;

// Drives save_wa_config and get_wa_config through the app as signed-in users, then looks at the
// stored settings and audit rows behind them. A save trims the four values and writes them under
// wa_ keys; a read returns them with the token blanked, leaving only tokenSet and tokenLast4 to
// describe it. The two commands ask for different permissions, so one account may save without
// being able to read. The value here is the reply before any save: all six fields are present,
// with empty text rather than null.
const Json empty_config = {{"phoneNumberId", ""}, {"token", ""},      {"templateName", ""},
                           {"templateLang", ""},  {"tokenSet", false}, {"tokenLast4", ""}};

TEST(WaConfig, ANewClubHasNoConfiguration) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    EXPECT_EQ(app.ok("get_wa_config", {{"token", admin}}), empty_config);
}

TEST(WaConfig, SavedValuesAreTrimmedAndTheTokenNeverTravelsBack) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    app.ok("save_wa_config", {{"token", admin},
                              {"config",
                               {{"phoneNumberId", " 1234567890 "},
                                {"token", "\tEAAGsecretABCD\n"},
                                {"templateName", " daily_reminder "},
                                {"templateLang", "  "}}}});
    // The stored rows are read directly, since the reply could not show whether the token itself
    // was trimmed.
    EXPECT_EQ(setting(app, "wa_phone_id"), "1234567890");
    EXPECT_EQ(setting(app, "wa_token"), "EAAGsecretABCD");
    EXPECT_EQ(setting(app, "wa_template_name"), "daily_reminder");
    // A language of two spaces trims to nothing and is stored as the default "ar".
    EXPECT_EQ(setting(app, "wa_template_lang"), "ar");

    // The last four come from the trimmed token: "EAAGsecretABCD" gives "ABCD", without the
    // newline that was sent after it.
    EXPECT_EQ(app.ok("get_wa_config", {{"token", admin}}),
              Json({{"phoneNumberId", "1234567890"},
                    {"token", ""},
                    {"templateName", "daily_reminder"},
                    {"templateLang", "ar"},
                    {"tokenSet", true},
                    {"tokenLast4", "ABCD"}}));

    // The page sends the token back empty unless a new one was typed: the stored one stays.
    app.ok("save_wa_config", {{"token", admin}, {"config", Json::array({"98765", "", "promo", " en "})}});
    // An array fills the fields by position: phone id, token, template name, language. The empty
    // second element is therefore the token.
    EXPECT_EQ(setting(app, "wa_phone_id"), "98765");
    EXPECT_EQ(setting(app, "wa_token"), "EAAGsecretABCD");
    EXPECT_EQ(setting(app, "wa_template_lang"), "en");

    // A token too short to show a part of.
    app.ok("save_wa_config", {{"token", admin}, {"config", Json::array({"98765", "short", "promo", "en"})}});
    // "short" has five characters, and showing four of them would give nearly all of it away.
    EXPECT_EQ(app.ok("get_wa_config", {{"token", admin}})["tokenLast4"], "");

    // Neither the settings screen's list nor the audit log carries any of it.
    const Json settings = app.ok("get_settings", {{"token", admin}});
    for (const char* key : {"wa_phone_id", "wa_token", "wa_template_name", "wa_template_lang"}) {
        EXPECT_FALSE(settings.contains(key)) << key;
    }
    const auto rows = audit_rows(app, "update_wa_config");
    // One row for each of the three saves above. The assertion stops the test before rows[0] is
    // read from an empty list.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    EXPECT_FALSE(rows[0].details);
}

TEST(WaConfig, AMalformedConfigurationIsRefusedBeforeAnythingIsWritten) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // The array form needs exactly four elements, and the message reports the length it got.
    EXPECT_EQ(app.error("save_wa_config", {{"token", admin}, {"config", Json::array({"1", "2", "3"})}}),
              "invalid args `config` for command `save_wa_config`: invalid length 3, expected struct WaConfig with "
              "4 elements");
    // An object lacking three of the fields is refused too; only the start of the message is
    // compared.
    EXPECT_TRUE(app.error("save_wa_config", {{"token", admin}, {"config", {{"phoneNumberId", "1"}}}})
                    .starts_with("invalid args `config`"));
    EXPECT_EQ(setting(app, "wa_phone_id"), "<none>");
    EXPECT_TRUE(audit_rows(app, "update_wa_config").empty());
}

TEST(WaConfig, SavingNeedsSettingsEditAndReadingNeedsMessagesCreate) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string editor = testing::sign_in_with_keys(app, admin, {"settings:edit"});
    const std::string sender = testing::sign_in_with_keys(app, admin, {"messages:create"});
    const Json config = {{"phoneNumberId", "1"}, {"token", "t"}, {"templateName", "n"}, {"templateLang", "en"}};

    app.ok("save_wa_config", {{"token", editor}, {"config", config}});
    EXPECT_EQ(app.error("get_wa_config", {{"token", editor}}), "PERMISSION_DENIED:messages:create");
    // The sender reads the "1" saved by the editor, so the configuration belongs to the club and
    // not to the account.
    EXPECT_EQ(app.ok("get_wa_config", {{"token", sender}})["phoneNumberId"], "1");
    EXPECT_EQ(app.error("save_wa_config", {{"token", sender}, {"config", config}}), "PERMISSION_DENIED:settings:edit");
}

}  // namespace
}  // namespace zarvo
