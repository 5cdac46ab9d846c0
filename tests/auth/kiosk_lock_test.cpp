// The kiosk as a lock: it stays on through every screen and restart until a password opens it.
#include <gtest/gtest.h>

#include "auth/attempt_limit.hpp"
#include "auth/kiosk_lock.hpp"
#include "auth/password_test_support.hpp"
#include "support/auth_helpers.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

TEST(KioskLock, OpeningLocksItARestartKeepsItAndOnlyTheRightPasswordOpensIt) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    // A desk that may check members in, with a password known to the test.
    const std::string desk = testing::sign_in_with_keys(app, admin, {"checkin:create"});
    const std::string desk_id = testing::user_id_of(app, desk);
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", testing::quick_hash("desk-pass"), desk_id);
    }
    const std::string viewer = testing::sign_in_with_keys(app, admin, {"members:view"});
    const auto locked = [&](const std::string& token) { return app.ok("get_kiosk_lock", {{"token", token}}); };

    EXPECT_EQ(locked(desk), false);
    // The window reads it without a session, to keep a locked kiosk full screen and shut.
    EXPECT_FALSE(kiosk_locked(app.state()));
    EXPECT_EQ(app.error("lock_kiosk", {{"token", viewer}}), "PERMISSION_DENIED:checkin:create");
    EXPECT_EQ(locked(desk), false);
    app.ok("lock_kiosk", {{"token", desk}});
    EXPECT_EQ(locked(viewer), true);
    EXPECT_TRUE(kiosk_locked(app.state()));
    // The settings screen neither shows nor clears it.
    EXPECT_FALSE(app.ok("get_settings", {{"token", admin}}).contains("kiosk_locked"));
    app.ok("save_settings", {{"token", admin}, {"values", {{"kiosk_locked", ""}}}});
    EXPECT_EQ(locked(admin), true);

    // Another program on the same file, as after a restart, finds it locked.
    TestApp restarted(app.state().db_path);
    EXPECT_EQ(restarted.ok("get_kiosk_lock", {{"token", desk}}), true);
    EXPECT_TRUE(kiosk_locked(restarted.state()));

    EXPECT_EQ(app.ok("unlock_kiosk", {{"token", desk}, {"password", "wrong"}}), false);
    EXPECT_EQ(locked(desk), true);
    EXPECT_EQ(app.error("unlock_kiosk", {{"token", "nobody"}, {"password", "desk-pass"}}), "SESSION_INVALID");
    EXPECT_EQ(app.ok("unlock_kiosk", {{"token", desk}, {"password", "desk-pass"}}), true);
    EXPECT_EQ(locked(desk), false);
    EXPECT_FALSE(kiosk_locked(app.state()));
}

TEST(KioskLock, GuessesAtTheExitAreHeldOff) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const auto account = testing::quick_account(app, admin, "desk-pass");
    const std::string& desk = account.token;
    app.ok("lock_kiosk", {{"token", admin}});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(app.ok("unlock_kiosk", {{"token", desk}, {"password", "guess-" + std::to_string(i)}}), false);
    }
    EXPECT_EQ(app.error("unlock_kiosk", {{"token", desk}, {"password", "desk-pass"}}),
              "Too many attempts — wait a minute and try again");
    EXPECT_EQ(app.ok("get_kiosk_lock", {{"token", desk}}), true);
    password_change_attempts().advance_clock_for_tests(AttemptLimit::lockout_ms);
    EXPECT_EQ(app.ok("unlock_kiosk", {{"token", desk}, {"password", "desk-pass"}}), true);
}

}  // namespace
}  // namespace zarvo
