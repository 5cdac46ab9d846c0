// The window follows the kiosk lock by the lock commands' own replies, as the page receives
// them: only a lock that took and a right password change what the window holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "auth/password_test_support.hpp"
#include "shell/invoke_reply.hpp"
#include "shell/kiosk_lock_reply.hpp"
#include "support/auth_helpers.hpp"

namespace zarvo::shell {
namespace {

using zarvo::testing::TestApp;

struct LockCall {
    const char* what;
    const char* command;
    bool with_desk_token;  // else a token nobody holds
    const char* password;  // unlock_kiosk only
    std::optional<bool> window_holds;
};

TEST(KioskLockReply, OnlyALockThatTookAndARightPasswordMoveTheWindow) {
    TestApp app;
    const std::string admin = zarvo::testing::sign_in_admin(app);
    const auto desk = zarvo::testing::quick_account(app, admin, "desk-pass");
    const std::string viewer = zarvo::testing::sign_in_with_keys(app, admin, {"members:view"});

    const LockCall calls[] = {
        {"a lock without a session", "lock_kiosk", false, nullptr, std::nullopt},
        {"a lock by the manager", "lock_kiosk", true, nullptr, true},
        {"a wrong password", "unlock_kiosk", true, "not-it", std::nullopt},
        {"the right password from a signed-out page", "unlock_kiosk", false, "desk-pass", std::nullopt},
        {"the right password", "unlock_kiosk", true, "desk-pass", false},
        {"a reply that happens to be true", "needs_setup", true, nullptr, std::nullopt},
    };
    for (const LockCall& call : calls) {
        SCOPED_TRACE(call.what);
        // The manager locks (he may check members in); the desk unlocks with its own password.
        const bool locking = std::string(call.command) == "lock_kiosk";
        Json arguments = {{"token", call.with_desk_token ? (locking ? admin : desk.token) : "nobody"}};
        if (call.password) arguments["password"] = call.password;
        const ReplyText envelope = invoke_command_json(app.state(), call.command, arguments);
        EXPECT_EQ(kiosk_lock_after(call.command, std::string_view(envelope)), call.window_holds)
            << std::string_view(envelope);
    }

    // A lock refused for want of the right leaves the window as it was.
    const ReplyText refused = invoke_command_json(app.state(), "lock_kiosk", Json{{"token", viewer}});
    EXPECT_EQ(kiosk_lock_after("lock_kiosk", std::string_view(refused)), std::nullopt) << std::string_view(refused);
}

}  // namespace
}  // namespace zarvo::shell
