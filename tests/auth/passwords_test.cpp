// The signed-in user's own password, and the hashing every password writer shares.
#include "auth/passwords.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

TEST(PasswordHashing, SaltedBcryptAtCostTwelve) {
    const auto first = hash_password("secret1");
    const auto second = hash_password("secret1");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->size(), 60u);
    EXPECT_EQ(first->substr(0, 7), "$2b$12$");
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(password_matches("secret1", *first));
    EXPECT_TRUE(password_matches("secret1", *second));
    EXPECT_FALSE(password_matches("secret2", *first));
    EXPECT_FALSE(password_matches("secret1", "not a hash"));
    EXPECT_FALSE(password_matches("secret1", ""));
    // Another method crypt() knows is not a bcrypt hash.
    EXPECT_FALSE(password_matches("secret1", "$1$abcdefgh$abcdefghijklmnopqrstuv"));

    // A zero byte would cut the password short, so it is refused rather than ignored.
    EXPECT_FALSE(password_matches(std::string("secret1\0tail", 12), *first));
    EXPECT_FALSE(hash_password(std::string("secret1\0", 8)).ok());

    // Only the first 72 bytes count.
    const std::string long_password(72, 'a');
    const auto long_hash = hash_password(long_password + "tail one");
    ASSERT_TRUE(long_hash.ok());
    EXPECT_TRUE(password_matches(long_password + "another tail", *long_hash));
    EXPECT_FALSE(password_matches(long_password.substr(1), *long_hash));
}

TEST(OwnPassword, CheckingAndChanging) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string staff = testing::sign_in_with_keys(app, admin, {});
    const std::string staff_id = testing::user_id_of(app, staff);
    const std::string other_session =
        app.ok("login", {{"req",
                          {{"email", app.ok("check_session", {{"token", staff}})["user"]["email"]},
                           {"password", testing::test_password}}}})["token"];
    const auto audit_rows = [&] {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare("SELECT COUNT(*) FROM audit_logs");
        statement.step();
        return statement.int64(0);
    };

    const auto before = audit_rows();
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", testing::test_password}}), Json(true));
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "nope"}}), Json(false));
    EXPECT_EQ(audit_rows(), before);

    // The length is told before the old password is checked.
    EXPECT_EQ(app.error("change_my_password", {{"token", staff}, {"oldPassword", "wrong"}, {"newPassword", "12345"}}),
              "The password must be at least 6 characters");
    EXPECT_EQ(app.error("change_my_password", {{"token", staff}, {"oldPassword", "wrong"}, {"newPassword", "123456"}}),
              "The current password is incorrect");
    app.ok("change_my_password",
           {{"token", staff}, {"oldPassword", testing::test_password}, {"newPassword", "fresh-pass"}});
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "fresh-pass"}}), Json(true));
    // Every session of the user stays.
    app.ok("check_session", {{"token", other_session}});
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(
            "SELECT COUNT(*) FROM audit_logs WHERE action = 'change_password' AND resource_type = 'users' AND "
            "resource_id = ?1 AND user_id = ?1");
        statement.bind_all(staff_id);
        statement.step();
        EXPECT_EQ(statement.int64(0), 1);
        app.db().execute("UPDATE users SET password_hash = 'garbage' WHERE id = ?1", staff_id);
    }
    EXPECT_EQ(app.ok("verify_password", {{"token", staff}, {"password", "fresh-pass"}}), Json(false));
    EXPECT_EQ(
        app.error("change_my_password", {{"token", staff}, {"oldPassword", "fresh-pass"}, {"newPassword", "123456"}}),
        "The current password is incorrect");
}

}  // namespace
}  // namespace zarvo
