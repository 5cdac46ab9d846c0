// The signed-in user's own password, and the hashing every password writer shares.
#include "auth/passwords.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "auth/password_test_support.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// The two hashes differ through their random salts, yet both still check, because salt and cost
// are read back out of the stored text.
TEST(PasswordHashing, SaltedBcryptAtCostTwelve) {
    const auto first = hash_password("secret1");
    const auto second = hash_password("secret1");
    ASSERT_TRUE(first.ok() && second.ok());
    // 60 characters are 7 of method and cost, 22 of salt and 31 of checksum.
    EXPECT_EQ(first->size(), 60u);
    EXPECT_EQ(first->substr(0, 7), "$2b$12$");
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(password_matches("secret1", *first));
    EXPECT_TRUE(password_matches("secret1", *second));
    EXPECT_FALSE(password_matches("secret2", *first));
    // Stored text that is no hash, or is empty, answers false instead of raising an error, so a
    // damaged row acts like a wrong password.
    EXPECT_FALSE(password_matches("secret1", "not a hash"));
    EXPECT_FALSE(password_matches("secret1", ""));
    // Another method crypt() knows is not a bcrypt hash.
    EXPECT_FALSE(password_matches("secret1", "$1$abcdefgh$abcdefghijklmnopqrstuv"));

    // A zero byte would cut the password short, so it is refused rather than ignored.
    EXPECT_FALSE(password_matches(std::string("secret1\0tail", 12), *first));
    // The length is passed by hand because a std::string made from the bare literal would stop at
    // the zero byte and hold only the 7 valid characters.
    EXPECT_FALSE(hash_password(std::string("secret1\0", 8)).ok());

    // Only the first 72 bytes count.
    const std::string long_password(72, 'a');
    // 72 + 8 = 80 bytes go in, so the whole of "tail one" falls past the limit.
    const auto long_hash = hash_password(long_password + "tail one");
    ASSERT_TRUE(long_hash.ok());
    EXPECT_TRUE(password_matches(long_password + "another tail", *long_hash));
    // 71 letters, one short of the limit, must fail; otherwise the match above could come from a
    // limit lower than 72.
    EXPECT_FALSE(password_matches(long_password.substr(1), *long_hash));

    // The stand-in for unknown e-mails is a real hash of the same cost.
    EXPECT_EQ(unknown_account_hash.substr(0, 7), first->substr(0, 7));
    // A match proves the whole text is a working hash, not just a prefix that looks right.
    EXPECT_TRUE(password_matches("no account holds this password", unknown_account_hash));
}

TEST(OwnPassword, CheckingAndChanging) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string staff = testing::sign_in_with_keys(app, admin, {});
    const std::string staff_id = testing::user_id_of(app, staff);
    // A second session of the same account, opened through the real login command, to show later
    // which sessions a password change ends.
    const std::string other_session =
        app.ok("login", {{"req",
                          {{"email", app.ok("check_session", {{"token", staff}})["user"]["email"]},
                           {"password", testing::test_password}}}})["token"];
    // The lock is held only for the count and is free again before the next command runs.
    const auto audit_rows = [&] {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare("SELECT COUNT(*) FROM audit_logs");
        statement.step();
        return statement.int64(0);
    };

    // Counted after both sign-ins, so that whatever they logged isn't taken for the work of the
    // checks below.
    const auto before = audit_rows();
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", testing::test_password}}), Json(true));
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "nope"}}), Json(false));
    // Neither the right nor the wrong answer adds an audit row.
    EXPECT_EQ(audit_rows(), before);

    // The length is told before the old password is checked.
    EXPECT_EQ(app.error("change_my_password", {{"token", staff}, {"oldPassword", "wrong"}, {"newPassword", "12345"}}),
              "The password must be at least 6 characters");
    // Six characters are just enough, so this refusal comes from the old password, where the five
    // of "12345" stopped at the length.
    EXPECT_EQ(app.error("change_my_password", {{"token", staff}, {"oldPassword", "wrong"}, {"newPassword", "123456"}}),
              "The current password is incorrect");
    app.ok("change_my_password",
           {{"token", staff}, {"oldPassword", testing::test_password}, {"newPassword", "fresh-pass"}});
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "fresh-pass"}}), Json(true));
    // Whoever signed in elsewhere with the old password is signed out; this desk stays.
    EXPECT_EQ(app.error("check_session", {{"token", other_session}}), "SESSION_INVALID");
    app.ok("check_session", {{"token", staff}});
    {
        // The block gives the lock back before the commands that follow it.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(
            "SELECT COUNT(*) FROM audit_logs WHERE action = 'change_password' AND resource_type = 'users' AND "
            "resource_id = ?1 AND user_id = ?1");
        // One value fills both places of ?1: the user is the one who acted and the one acted upon.
        statement.bind_all(staff_id);
        statement.step();
        // Exactly one row: the two refused attempts above logged no change.
        EXPECT_EQ(statement.int64(0), 1);
        app.db().execute("UPDATE users SET password_hash = 'garbage' WHERE id = ?1", staff_id);
    }
    // With an unreadable stored hash even the password that was right a moment ago fails, and
    // changing it gives the usual refusal rather than an internal error.
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "fresh-pass"}}), Json(false));
    EXPECT_EQ(
        app.error("change_my_password", {{"token", staff}, {"oldPassword", "fresh-pass"}, {"newPassword", "123456"}}),
        "The current password is incorrect");
}

// Every command that runs bcrypt, with the one connection left to the other desks meanwhile.
TEST(PasswordChecks, OtherDesksAreServedWhileBcryptRuns) {
    // The account is made before the hook is installed, so bcrypt runs during set-up aren't
    // counted.
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const auto account = testing::quick_account(app, admin, "right-pass");
    // A plain int is enough, as the hook joins its desk thread before bcrypt goes on.
    int served = 0;
    testing::WhileBcryptRuns watch(app, [&] { served += app.call("needs_setup").ok ? 1 : 0; });

    const auto login = [&](const char* password) {
        return app.call("login", Json{{"req", {{"email", account.email}, {"password", password}}}});
    };
    EXPECT_EQ(login("wrong-pass").error, "Incorrect email or password");
    EXPECT_TRUE(login("right-pass").ok);
    EXPECT_EQ(app.ok("verify_password", {{"token", account.token}, {"password", "right-pass"}}), Json(true));
    // The old password's check and the new one's hash.
    app.ok("change_my_password",
           {{"token", account.token}, {"oldPassword", "right-pass"}, {"newPassword", "fresh-pass"}});
    // One run for each of the two logins, one for verify_password and two for the change: 1 + 1 +
    // 1 + 2 = 5.
    EXPECT_EQ(watch.runs, 5);
    EXPECT_EQ(watch.blocked_desks, 0);
    // A blocked desk returns before it calls needs_setup, so five served means the lock was free
    // and the command worked in all five runs.
    EXPECT_EQ(served, 5);
}

// The password given is right in all the cases. The change lands while bcrypt runs, so a command
// that trusted what it had read before the check would wrongly succeed.
TEST(PasswordChecks, WhatHappensToTheAccountWhileItsPasswordIsCheckedCounts) {
    struct Case {
        const char* scenario;
        const char* command;
        // Run with the account's id as ?1.
        const char* change;
        const char* error;
    };
    const Case cases[] = {
        {"disabled while signing in", "login", "UPDATE users SET active = 0 WHERE id = ?1",
         "This account is disabled, contact management"},
        {"password reset while signing in", "login", "UPDATE users SET password_hash = 'reset' WHERE id = ?1",
         "Incorrect email or password"},
        {"deleted while signing in", "login", "DELETE FROM users WHERE id = ?1", "Incorrect email or password"},
        {"signed out while changing", "change_my_password", "DELETE FROM sessions WHERE user_id = ?1",
         "SESSION_INVALID"},
        {"password reset while changing", "change_my_password",
         "UPDATE users SET password_hash = 'reset' WHERE id = ?1", "The current password is incorrect"},
    };
    // A new database for each case, since the changes disable, delete or sign out the account.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        TestApp app;
        const std::string admin = testing::sign_in_admin(app);
        const auto account = testing::quick_account(app, admin, "right-pass");
        // Takes no lock itself: both callers already hold it, and std::mutex can't be taken twice
        // by one thread. MAX returns a row even when the user is deleted, and COALESCE turns its
        // null into 'none'.
        const auto stored_hash = [&] {
            Statement stored = app.db().prepare("SELECT COALESCE(MAX(password_hash), 'none') FROM users WHERE id = ?1");
            stored.bind_all(account.user_id);
            stored.expect_row();
            return stored.text(0);
        };
        // Also tells whether the change has run: stored_hash gives a non-empty text in these
        // cases, 'none' for the deleted user included.
        std::string hash_after_change;
        {
            testing::WhileBcryptRuns watch(app, [&] {
                std::lock_guard<std::mutex> lock(app.state().db_lock);
                // A command may run bcrypt more than once, and the change must happen only during
                // the first run.
                if (!hash_after_change.empty()) return;
                app.db().execute(c.change, account.user_id);
                hash_after_change = stored_hash();
            });
            const Json args =
                c.command == std::string("login")
                    ? Json{{"req", {{"email", account.email}, {"password", "right-pass"}}}}
                    : Json{{"token", account.token}, {"oldPassword", "right-pass"}, {"newPassword", "fresh-pass"}};
            EXPECT_EQ(app.error(c.command, args), c.error);
        }
        // Nothing was granted: no sign-in, no new password.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        // This fails as well if the change never ran, because hash_after_change would then still
        // be empty.
        EXPECT_EQ(stored_hash(), hash_after_change);
        Statement granted = app.db().prepare(
            "SELECT COUNT(*) FROM audit_logs WHERE action IN ('login', 'change_password') AND user_id = ?1");
        granted.bind_all(account.user_id);
        granted.expect_row();
        // Zero also depends on quick_account leaving no 'login' row of its own for this user.
        EXPECT_EQ(granted.int64(0), 0);
    }
}

}  // namespace
}  // namespace zarvo
