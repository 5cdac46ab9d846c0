// The club's look: read by anyone before sign-in, written only by a super admin.
#include <gtest/gtest.h>

#include <string>

#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::audit_rows;
using testing::setting;

// The size counts the whole data URL, not the image: 1'500'000 gives the 22-character prefix and
// 1'499'978 letters. A size below 22 would wrap the unsigned subtraction.
std::string logo_of_size(std::size_t bytes) {
    const std::string prefix = "data:image/png;base64,";
    return prefix + std::string(bytes - prefix.size(), 'A');
}

TEST(Branding, TheSignInScreenReadsTheClubNameAndBrandKeysWithoutASession) {
    testing::TestApp app;
    // The whole object is compared, so a key that should not be public fails the test as surely as
    // a missing one. A new database already has a club name.
    EXPECT_EQ(app.ok("get_branding"), Json({{"zarvo_name", "Kestrum"}}));

    // Keys that only look like branding keys to a LIKE pattern stay out.
    set_setting(app.db(), "brandXmode", "dark");
    // In LIKE, "_" matches any one character, so brandXmode would pass for brand_mode. This key
    // really does begin with "brand_", so a plain prefix test would let it out too.
    set_setting(app.db(), "brand_extra", "x");
    set_setting(app.db(), "brand_mode", "dark");
    EXPECT_EQ(app.ok("get_branding"), Json({{"brand_mode", "dark"}, {"zarvo_name", "Kestrum"}}));
}

TEST(Branding, OnlyASuperAdminMaySaveEvenWithSettingsEdit) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string manager = testing::sign_in_with_keys(app, admin, {"settings:edit", "settings:view"});
    // The refusal names "settings" alone, not "settings:edit", a key this manager holds.
    EXPECT_EQ(app.error("save_branding", {{"token", manager}, {"values", {{"brand_mode", "dark"}}}}),
              "PERMISSION_DENIED:settings");
    EXPECT_EQ(setting(app, "brand_mode"), "<none>");
    EXPECT_TRUE(audit_rows(app, "update_branding").empty());
}

TEST(Branding, SaveTrimsAllButTheLogoAndNeverTouchesTheClubName) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // Two of the keys are not for this command to write. They are passed over without failing the
    // save, and the valid ones beside them are still stored.
    app.ok("save_branding", {{"token", admin},
                             {"values",
                              {{"brand_app_name", "  Iron Temple  "},
                               {"brand_logo", "data:image/png;base64,AA+/AA=="},
                               {"brand_primary", "\u3000#ff8800\n"},
                               {"zarvo_name", "Hijacked"},
                               {"wa_token", "nope"}}}});
    EXPECT_EQ(setting(app, "brand_app_name"), "Iron Temple");
    EXPECT_EQ(setting(app, "brand_logo"), "data:image/png;base64,AA+/AA==");
    // The ideographic space and the newline both go, so trimming covers more than ASCII blanks and
    // comes before the colour check.
    EXPECT_EQ(setting(app, "brand_primary"), "#ff8800");
    EXPECT_EQ(setting(app, "zarvo_name"), "Kestrum");
    EXPECT_EQ(setting(app, "wa_token"), "<none>");

    const auto rows = audit_rows(app, "update_branding");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    // The details name the keys as they were sent, including the two that were not stored.
    const std::string details = rows[0].details.value_or("");
    for (const char* key : {"brand_app_name", "brand_logo", "brand_primary", "zarvo_name", "wa_token"}) {
        EXPECT_NE(details.find(key), std::string::npos) << key;
    }

    // A save with no values still succeeds and is audited; its details are present but empty,
    // unlike a row that has none.
    app.ok("save_branding", {{"token", admin}, {"values", Json::object()}});
    EXPECT_EQ(audit_rows(app, "update_branding").back().details, std::optional<std::string>(""));
}

TEST(Branding, ALogoOverTheLimitIsRefusedAndTheWholeSaveWithIt) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);

    // The limit is inclusive: exactly 1'500'000 bytes pass, and one more is refused below. The
    // letters after the prefix are not a multiple of four, so whole base64 groups are not
    // required.
    app.ok("save_branding", {{"token", admin}, {"values", {{"brand_logo", logo_of_size(1'500'000)}}}});
    EXPECT_EQ(setting(app, "brand_logo").size(), 1'500'000u);

    // "brand_font" is gone through before "brand_logo"; a refused save must not keep it.
    const Json too_large = {{"token", admin},
                            {"values", {{"brand_font", "plex"}, {"brand_logo", logo_of_size(1'500'001)}}}};
    EXPECT_EQ(app.error("save_branding", too_large), "The logo file is too large");
    // The command must run inside the lambda, while the language is switched; a reply fetched
    // beforehand would carry the English text.
    EXPECT_EQ(testing::in_arabic([&] { return app.error("save_branding", too_large); }), "حجم اللوجو كبير جدًا");

    EXPECT_EQ(setting(app, "brand_font"), "<none>");
    // The logo saved first is still there, and the one audit row is from that save: neither
    // refusal added another.
    EXPECT_EQ(setting(app, "brand_logo").size(), 1'500'000u);
    EXPECT_EQ(audit_rows(app, "update_branding").size(), 1u);
}

// One value for one key, and whether a save holding it goes through.
struct AppearanceCase {
    const char* key;
    const char* value;
    bool accepted;
};

TEST(Branding, EveryValueIsCheckedAndOneBadValueRefusesTheWholeSave) {
    // Several rows sit just beside an accepted value. Padding may only end the logo's data, with
    // at most two signs; colours need "#" and six hex digits of either case; scale and radius must
    // be numbers in full, so "1x" and "nan" fail. Radius 0.5 lies between the accepted 0.375 and
    // 1.25 and is still refused, so it is a set of choices, not a range. Empty suits the logo,
    // text colour and name, but not the primary colour or scale.
    const AppearanceCase cases[] = {
        {"brand_logo", "", true},
        {"brand_logo", "data:image/png;base64,iVBORw0KGgo=", true},
        {"brand_logo", "data:image/jpeg;base64,AAAA", false},
        {"brand_logo", "data:image/png;base64,AA AA", false},
        {"brand_logo", "data:image/png;base64,AA=A", false},
        {"brand_logo", "data:image/png;base64,AAAA===", false},
        {"brand_logo", "https://example.com/logo.png", false},
        {"brand_primary", "#8B5cf6", true},
        {"brand_primary", "8b5cf6", false},
        {"brand_primary", "#8b5cf", false},
        {"brand_primary", "#8b5cf6a", false},
        {"brand_primary", "#8b5cg6", false},
        {"brand_primary", "", false},
        {"brand_text_color", "", true},
        {"brand_text_color", " #f1f5f9 ", true},
        {"brand_text_color", "white", false},
        {"brand_font", "alexandria", true},
        {"brand_font", "Plex", false},
        {"brand_font", "comic", false},
        {"brand_font_scale", "0.9", true},
        {"brand_font_scale", "1", true},
        {"brand_font_scale", "1.2", true},
        {"brand_font_scale", "1.3", false},
        {"brand_font_scale", "", false},
        {"brand_font_scale", "1x", false},
        {"brand_font_scale", "1e308", false},
        {"brand_radius", "0.375", true},
        {"brand_radius", "1.25", true},
        {"brand_radius", "0.5", false},
        {"brand_radius", "nan", false},
        {"brand_mode", "light", true},
        {"brand_mode", "Light", false},
        {"brand_mode", "system", false},
        {"brand_app_name", "أي اسم", true},
        {"brand_app_name", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.key) + " = '" + row.value + "'");
        testing::TestApp app;
        const std::string admin = testing::sign_in_admin(app);
        // The tagline is always valid; a refusal must not keep it either.
        const Json args = {{"token", admin}, {"values", {{"brand_tagline", "kept"}, {row.key, row.value}}}};
        if (row.accepted) {
            app.ok("save_branding", args);
        } else {
            EXPECT_EQ(app.error("save_branding", args), "Invalid appearance value");
            EXPECT_EQ(setting(app, row.key), "<none>");
            EXPECT_EQ(setting(app, "brand_tagline"), "<none>");
        }
        // A refused save leaves no audit row, just as it leaves no setting.
        EXPECT_EQ(audit_rows(app, "update_branding").size(), row.accepted ? 1u : 0u);
    }

    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    EXPECT_EQ(testing::in_arabic(
                  [&] { return app.error("save_branding", {{"token", admin}, {"values", {{"brand_radius", "2"}}}}); }),
              "قيمة غير صحيحة في المظهر");
}

TEST(Branding, TheDefaultTaglineSavedInOneLanguageIsNotKeptForTheOther) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // The editor hands back the tagline it showed: the default of the language it was opened in.
    for (const char* shown : {"Zarvo management system", " نظام إدارة الصالة "}) {
        SCOPED_TRACE(shown);
        // The club's own words go in first, so saving a default has to remove an existing row;
        // merely not writing the default would leave "Iron and sweat" in place.
        app.ok("save_branding", {{"token", admin}, {"values", {{"brand_tagline", "Iron and sweat"}}}});
        // Both defaults are recognised without switching the language, and the Arabic one is
        // padded with spaces, so it is compared after trimming. The mode sent along is still
        // saved.
        app.ok("save_branding", {{"token", admin}, {"values", {{"brand_tagline", shown}, {"brand_mode", "light"}}}});
        EXPECT_EQ(setting(app, "brand_tagline"), "<none>");
        EXPECT_EQ(app.ok("get_branding"), Json({{"brand_mode", "light"}, {"zarvo_name", "Kestrum"}}));
    }

    // A row saved before is read as no tagline; the club's own words, or none at all, are kept.
    set_setting(app.db(), "brand_tagline", "Zarvo management system");
    // set_setting goes around the check made on saving, so here the reading itself has to leave
    // the default out.
    EXPECT_FALSE(app.ok("get_branding").contains("brand_tagline"));
    // Only the whole text counts as the default, so a longer tagline that begins with it is kept.
    // An empty tagline is a choice too: it comes back as "", not as a missing key.
    for (const char* own : {"Zarvo management system for women", ""}) {
        app.ok("save_branding", {{"token", admin}, {"values", {{"brand_tagline", own}}}});
        EXPECT_EQ(app.ok("get_branding").value("brand_tagline", "<none>"), own);
    }
}

TEST(Branding, ReadingLeavesOutAScaleOrRadiusNoEditorOffers) {
    testing::TestApp app;
    // The rows are written straight to the store, since save_branding checks these keys before
    // storing them.
    set_setting(app.db(), "brand_font_scale", "3");
    set_setting(app.db(), "brand_radius", "0.625");
    // Only the bad key is dropped: scale "3" goes while radius "0.625" stays. Below, the roles are
    // swapped, so each key is seen both kept and left out.
    EXPECT_EQ(app.ok("get_branding"), Json({{"brand_radius", "0.625"}, {"zarvo_name", "Kestrum"}}));

    set_setting(app.db(), "brand_font_scale", "1.1");
    set_setting(app.db(), "brand_radius", "9");
    EXPECT_EQ(app.ok("get_branding"), Json({{"brand_font_scale", "1.1"}, {"zarvo_name", "Kestrum"}}));
}

}  // namespace
}  // namespace zarvo
