// Choosing the interface language, and the shipped texts that follow it while nobody edited them.
#include <gtest/gtest.h>

#include <string>

#include "auth/roles.hpp"
#include "db/database.hpp"
#include "db/default_settings.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::setting;

// Drives the language commands through the app and checks three things that must move together:
// the stored language row, the ui_english flag and the default texts held in settings and roles.
// Switching language replaces a stored text only while it still equals a shipped default, so the
// tests edit some texts, switch back and forth and compare. Role texts are read by this query,
// which requires the role to exist and shows a NULL description as "<null>". A refused or failed
// switch must leave all three as they were.
std::string role_description(testing::TestApp& app, const char* role) {
    Statement statement = app.db().prepare("SELECT description FROM roles WHERE name = ?1");
    statement.bind(1, role);
    statement.expect_row();
    return statement.optional_text(0).value_or("<null>");
}

// Takes the expected contract from the shipped defaults, so rewording it there needs no change
// here. The key must exist, since the result of the lookup is dereferenced unchecked.
std::string contract_terms(bool english) { return std::string(find_default_setting("contract_terms")->value(english)); }

TEST(Language, TheFirstChoiceIsRememberedAndBackEndTextsFollowIt) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    // English is in force before anybody chooses; language_chosen tells that default apart from a
    // real choice.
    EXPECT_EQ(app.ok("language_chosen"), false);
    EXPECT_EQ(app.ok("get_language"), "en");
    EXPECT_EQ(app.error("open_external", {{"token", token}, {"url", "ftp://x"}}), "Link not allowed");

    // The argument is trimmed before it is compared, including the no-break space U+00A0, which
    // plain ASCII trimming would leave in place.
    EXPECT_TRUE(app.ok("set_language", {{"lang", " ar\u00A0"}}).is_null());
    EXPECT_EQ(app.ok("language_chosen"), true);
    EXPECT_EQ(app.ok("get_language"), "ar");
    EXPECT_EQ(setting(app, "language"), "ar");
    EXPECT_EQ(app.error("open_external", {{"token", token}, {"url", "ftp://x"}}), "رابط غير مسموح");

    // ui_english is not part of the app object, so ending on English leaves it true after this
    // test.
    app.ok("set_language", {{"lang", "en"}});
    EXPECT_EQ(app.ok("get_language"), "en");
    EXPECT_TRUE(ui_english);
}

TEST(Language, OnlyArOrEnIsAcceptedAndARefusalChangesNothing) {
    testing::TestApp app;
    // The match is exact and case-sensitive after trimming, and a regional form such as ar-EG is
    // not shortened to ar.
    for (const char* lang : {"fr", "EN", "Ar", "", " ", "ar-EG"}) {
        EXPECT_EQ(app.error("set_language", {{"lang", lang}}), "INVALID_LANGUAGE") << lang;
    }
    EXPECT_EQ(app.ok("language_chosen"), false);
    EXPECT_TRUE(ui_english);

    // A value written by other means reads as English.
    set_setting(app.db(), "language", "AR");
    EXPECT_EQ(app.ok("get_language"), "en");
    // A stored row counts as a choice even when its value is not a known language.
    EXPECT_EQ(app.ok("language_chosen"), true);
}

TEST(Language, UntouchedDefaultsFollowTheLanguageAndEditedOnesStay) {
    testing::TestApp app;
    // A new database speaks English.
    EXPECT_EQ(setting(app, "currency"), "EGP");
    EXPECT_EQ(role_description(app, "Reception"), "Front desk: members, check-in and sales");

    app.ok("set_language", {{"lang", "ar"}});
    EXPECT_EQ(setting(app, "currency"), "ج.م");
    EXPECT_EQ(setting(app, "kiosk_message"), "يلا نكسّر الدنيا النهارده 💪");
    EXPECT_EQ(setting(app, "opening_hours"), "من 7 الصبح لـ 12 بالليل");
    EXPECT_EQ(setting(app, "contract_terms"), contract_terms(false));
    // Covers each built-in role, so a role added to the list is checked for its Arabic description
    // as well.
    for (const BuiltinRole& role : builtin_roles) {
        EXPECT_EQ(role_description(app, std::string(role.name).c_str()), role.description_ar) << role.name;
    }

    // The club makes some of these its own.
    set_setting(app.db(), "currency", "USD");
    // One added full stop is enough: the text no longer equals the default, so it counts as the
    // club's own and survives the switch.
    set_setting(app.db(), "contract_terms", contract_terms(false) + ".");
    app.db().execute("UPDATE roles SET description = 'Our front desk' WHERE name = 'Reception'");

    app.ok("set_language", {{"lang", "en"}});
    EXPECT_EQ(setting(app, "currency"), "USD");
    EXPECT_EQ(setting(app, "contract_terms"), contract_terms(false) + ".");
    EXPECT_EQ(role_description(app, "Reception"), "Our front desk");
    // Texts nobody edited do change back, although edited ones beside them stay: the decision is
    // made for each text separately.
    EXPECT_EQ(setting(app, "kiosk_message"), "Let's crush it today 💪");
    EXPECT_EQ(setting(app, "opening_hours"), "7 AM to 12 midnight");
    EXPECT_EQ(role_description(app, "Trainer"), "Trainer: workouts and appointments");
    EXPECT_EQ(role_description(app, "Super Admin"), "Full access to everything");

    // Choosing the language already in force changes nothing.
    app.ok("set_language", {{"lang", "en"}});
    EXPECT_EQ(setting(app, "kiosk_message"), "Let's crush it today 💪");
    EXPECT_EQ(setting(app, "currency"), "USD");

    // Back to Arabic once more: the untouched contract returns in full, line breaks included.
    set_setting(app.db(), "contract_terms", contract_terms(true));
    app.ok("set_language", {{"lang", "ar"}});
    EXPECT_EQ(setting(app, "contract_terms"), contract_terms(false));
    EXPECT_NE(setting(app, "contract_terms").find('\n'), std::string::npos);
    app.ok("set_language", {{"lang", "en"}});
}

TEST(Language, AFailedConversionKeepsTheOldLanguageWithAllItsTexts) {
    testing::TestApp app;
    // The trigger refuses only the Trainer row, so other texts may already have been converted
    // when the switch fails. They must be rolled back along with it.
    app.db().exec(
        "CREATE TRIGGER refuse_roles BEFORE UPDATE ON roles WHEN NEW.name = 'Trainer'\n"
        "BEGIN SELECT RAISE(ABORT, 'roles are read-only'); END");

    EXPECT_EQ(app.error("set_language", {{"lang", "ar"}}), "roles are read-only");
    // The language row is undone together with the texts, so the club still counts as not having
    // chosen.
    EXPECT_EQ(app.ok("language_chosen"), false);
    // The flag in memory is not covered by a database rollback, so it has to be checked
    // separately.
    EXPECT_TRUE(ui_english);
    EXPECT_EQ(setting(app, "currency"), "EGP");
    EXPECT_EQ(role_description(app, "Admin"), "Runs the zarvo and the staff");
}

}  // namespace
}  // namespace zarvo
