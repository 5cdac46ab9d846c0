// The club's look: read by anyone before sign-in, written only by a super admin.
#include <gtest/gtest.h>

#include <string>

#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::audit_rows;
using testing::setting;

std::string logo_of_size(std::size_t bytes) {
    const std::string prefix = "data:image/png;base64,";
    return prefix + std::string(bytes - prefix.size(), 'A');
}

TEST(Branding, TheSignInScreenReadsTheClubNameAndBrandKeysWithoutASession) {
    testing::TestApp app;
    EXPECT_EQ(app.ok("get_branding"), Json({{"zarvo_name", "Kestrum"}}));

    // Keys that only look like branding keys to a LIKE pattern stay out.
    set_setting(app.db(), "brandXmode", "dark");
    set_setting(app.db(), "brand_extra", "x");
    set_setting(app.db(), "brand_mode", "dark");
    EXPECT_EQ(app.ok("get_branding"), Json({{"brand_mode", "dark"}, {"zarvo_name", "Kestrum"}}));
}

TEST(Branding, OnlyASuperAdminMaySaveEvenWithSettingsEdit) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string manager = testing::sign_in_with_keys(app, admin, {"settings:edit", "settings:view"});
    EXPECT_EQ(app.error("save_branding", {{"token", manager}, {"values", {{"brand_mode", "dark"}}}}),
              "PERMISSION_DENIED:settings");
    EXPECT_EQ(setting(app, "brand_mode"), "<none>");
    EXPECT_TRUE(audit_rows(app, "update_branding").empty());
}

TEST(Branding, SaveTrimsAllButTheLogoAndNeverTouchesTheClubName) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    app.ok("save_branding", {{"token", admin},
                             {"values",
                              {{"brand_app_name", "  Iron Temple  "},
                               {"brand_logo", "data:image/png;base64,AAAA "},
                               {"brand_primary", "\u3000#ff8800\n"},
                               {"zarvo_name", "Hijacked"},
                               {"wa_token", "nope"}}}});
    EXPECT_EQ(setting(app, "brand_app_name"), "Iron Temple");
    EXPECT_EQ(setting(app, "brand_logo"), "data:image/png;base64,AAAA ");
    EXPECT_EQ(setting(app, "brand_primary"), "#ff8800");
    EXPECT_EQ(setting(app, "zarvo_name"), "Kestrum");
    EXPECT_EQ(setting(app, "wa_token"), "<none>");

    const auto rows = audit_rows(app, "update_branding");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].resource_type, "settings");
    EXPECT_FALSE(rows[0].resource_id);
    const std::string details = rows[0].details.value_or("");
    for (const char* key : {"brand_app_name", "brand_logo", "brand_primary", "zarvo_name", "wa_token"}) {
        EXPECT_NE(details.find(key), std::string::npos) << key;
    }

    app.ok("save_branding", {{"token", admin}, {"values", Json::object()}});
    EXPECT_EQ(audit_rows(app, "update_branding").back().details, std::optional<std::string>(""));
}

TEST(Branding, ALogoOverTheLimitIsRefusedAndTheWholeSaveWithIt) {
    testing::TestApp app;
    const std::string admin = testing::sign_in_admin(app);

    app.ok("save_branding", {{"token", admin}, {"values", {{"brand_logo", logo_of_size(1'500'000)}}}});
    EXPECT_EQ(setting(app, "brand_logo").size(), 1'500'000u);

    // "brand_font" is gone through before "brand_logo"; a refused save must not keep it.
    const Json too_large = {{"token", admin},
                            {"values", {{"brand_font", "plex"}, {"brand_logo", logo_of_size(1'500'001)}}}};
    EXPECT_EQ(app.error("save_branding", too_large), "The logo file is too large");
    ui_english = false;
    EXPECT_EQ(app.error("save_branding", too_large), "حجم اللوجو كبير جدًا");
    ui_english = true;

    EXPECT_EQ(setting(app, "brand_font"), "<none>");
    EXPECT_EQ(setting(app, "brand_logo").size(), 1'500'000u);
    EXPECT_EQ(audit_rows(app, "update_branding").size(), 1u);
}

}  // namespace
}  // namespace zarvo
