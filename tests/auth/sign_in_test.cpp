// The first manager account, signing in and out, and the session check, driven as the
// sign-in and first-run screens drive them.
#include <gtest/gtest.h>

#include <mutex>

#include "auth/passwords.hpp"
#include "auth/session.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// Takes db_lock itself, so a caller must not hold that mutex already: it is a plain std::mutex and
// cannot be locked twice by one thread. The value is bound when the SQL has exactly one
// placeholder, which lets plain counts leave it out. The result is column 0 of the first row, so
// the SQL has to yield a row, as COUNT(*) does even for an empty table.
std::int64_t count_rows(TestApp& app, const std::string& sql, const std::string& value = "") {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    Statement statement = app.db().prepare(sql);
    if (statement.parameter_count() == 1) statement.bind_all(value);
    statement.step();
    return statement.int64(0);
}

// Builds the argument object of create_first_admin, with the fields nested under "req". Values go
// in as given, so tests can pass stray spaces and capitals.
Json setup(const std::string& name, const std::string& email, const std::string& password) {
    return {{"req", {{"fullName", name}, {"email", email}, {"password", password}}}};
}

Json credentials(const std::string& email, const std::string& password) {
    return {{"req", {{"email", email}, {"password", password}}}};
}

TEST(FirstRun, CreatesTheManagerOnceAndSignsIn) {
    TestApp app;
    EXPECT_EQ(app.ok("needs_setup"), Json(true));

    const Json first = app.ok("create_first_admin", setup("  Mona Adel ", "  Mona@Club.TEST ", "secret1"));
    EXPECT_EQ(first["token"].get<std::string>().size(), 64u);
    // npos means no character outside lower-case hex was found, so together with the length the
    // token is 64 hex digits.
    EXPECT_EQ(first["token"].get<std::string>().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first["user"]["fullName"], "Mona Adel");
    EXPECT_EQ(first["user"]["email"], "mona@club.test");
    EXPECT_EQ(first["user"]["isSuperAdmin"], true);
    EXPECT_EQ(first["user"]["genderScope"], "all");
    // The role list is empty although the permissions below are "all:all": a super admin's access
    // does not show up as a role.
    EXPECT_EQ(first["user"]["roles"], Json::array());
    EXPECT_EQ(first["permissions"], Json::array({"all:all"}));
    EXPECT_EQ(first["defaultPassword"], false);
    EXPECT_EQ(app.ok("needs_setup"), Json(false));
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM audit_logs WHERE action = 'create_first_admin'"), 1);

    // The session table keeps only the token's hash.
    const std::string token = first["token"];
    // Both counts are needed. Zero rows for the raw token would also hold if no session had been
    // saved; one row for its hash shows that it was.
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM sessions WHERE token = ?1", token), 0);
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM sessions WHERE token = ?1", session_token_hash(token)), 1);

    // This name, address and password are acceptable in themselves, which leaves the existing
    // manager as the reason for the refusal.
    EXPECT_EQ(app.error("create_first_admin", setup("Other", "other@club.test", "secret2")),
              "The manager account already exists, sign in instead");

    const Json checked = app.ok("check_session", {{"token", token}});
    EXPECT_EQ(checked["token"], token);
    EXPECT_EQ(checked["permissions"], Json::array({"all:all"}));
}

TEST(FirstRun, RefusesBadInputBeforeWritingAnything) {
    TestApp app;
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        const char* error;
    };
    // Each row spoils one field and keeps the others valid. An address without an @ gets the same
    // answer as a missing one. The Arabic password has four letters but takes eight bytes in
    // UTF-8, so a check that counted bytes against the minimum of 6 would let it through.
    const Case cases[] = {
        {"   ", "a@b.c", "secret1", "Name and email are required"},
        {"Mona", "no-at-sign", "secret1", "Name and email are required"},
        {"Mona", "a@b.c", "12345", "The password must be at least 6 characters"},
        {"Mona", "a@b.c", "كلمة", "The password must be at least 6 characters"},
        {"Mona", "a@b.c", "keplo947", "Choose a password other than keplo947"},
    };
    for (const Case& c : cases) EXPECT_EQ(app.error("create_first_admin", setup(c.name, c.email, c.password)), c.error);
    // Checked after all five refusals: a user row left by any one of them would make this count
    // non-zero and would also risk closing the first-run form.
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM users"), 0);
    EXPECT_EQ(app.ok("needs_setup"), Json(true));

    // Passing false selects Arabic. The object lives to the end of the test, so the English
    // expectations have to come before it.
    const testing::ScopedLanguage arabic(false);
    EXPECT_EQ(app.error("create_first_admin", setup("Mona", "a@b.c", "12345")), "كلمة المرور يجب ألا تقل عن 6 أحرف");
    EXPECT_EQ(app.error("create_first_admin", setup("Mona", "a@b.c", "keplo947")), "اختار كلمة مرور غير keplo947");
}

TEST(FirstRun, TheDefaultPasswordComesFromTheSettings) {
    TestApp app;
    {
        // The inner block gives the lock back before the command is called.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('default_password', 'welcome-99')");
    }
    EXPECT_EQ(app.error("create_first_admin", setup("Mona", "a@b.c", "welcome-99")),
              "Choose a password other than welcome-99");
}

// An address that belongs to a staff member must not become a super admin through the first-run
// form, even at a moment when that form is open.
TEST(FirstRun, NeverTakesOverAnExistingAccount) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string staff = testing::sign_in_with_keys(app, admin, {"members:view"});
    // With no active super admin left the form opens again, but only for a new address.
    {
        // Written straight to the table because update_user refuses to disable a super admin.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("UPDATE users SET active = 0 WHERE is_super_admin = 1");
    }
    EXPECT_EQ(app.ok("needs_setup"), Json(true));
    const std::string staff_email = app.ok("check_session", {{"token", staff}})["user"]["email"];
    // The spaces around the address show that it is trimmed before it is compared with the stored
    // ones.
    EXPECT_EQ(app.error("create_first_admin", setup("Thief", " " + staff_email + " ", "secret1")),
              "This email is already in use");
    // The refusal must also leave the staff account as it was, with no super-admin flag set on it.
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM users WHERE is_super_admin = 1 AND active = 1"), 0);
}

TEST(SignIn, FindsTheAccountByTrimmedLowerCasedEmail) {
    TestApp app;
    app.ok("create_first_admin", setup("Mona", "mona@club.test", "secret1"));

    const Json signed_in = app.ok("login", credentials("  MONA@Club.Test\t", "secret1"));
    EXPECT_EQ(signed_in["user"]["email"], "mona@club.test");
    EXPECT_EQ(signed_in["defaultPassword"], false);
    // One row, although create_first_admin also handed out a session: that path is logged under
    // its own action. The count has to be taken before the second sign-in further down.
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM audit_logs WHERE action = 'login' AND resource_type = 'auth'"), 1);

    // Passwords are never trimmed.
    EXPECT_EQ(app.error("login", credentials("mona@club.test", " secret1")), "Incorrect email or password");
    // An unknown address gets the same text as a wrong password, so the answer does not tell which
    // addresses have accounts.
    EXPECT_EQ(app.error("login", credentials("nobody@club.test", "secret1")), "Incorrect email or password");
    // Two sign-ins were refused above but one row is expected. The next test shows that a wrong
    // password for a stored account writes one, which leaves the unknown address without a row.
    EXPECT_EQ(count_rows(app, "SELECT COUNT(*) FROM audit_logs WHERE action = 'login_failed'"), 1);

    // Two sign-ins give two live sessions.
    const std::string second = app.ok("login", credentials("mona@club.test", "secret1"))["token"];
    EXPECT_NE(second, signed_in["token"].get<std::string>());
    // The first token still works after the second sign-in, so a new session does not replace an
    // older one.
    app.ok("check_session", {{"token", signed_in["token"]}});
    app.ok("check_session", {{"token", second}});

    EXPECT_EQ(app.ok("logout", {{"token", second}}), Json(nullptr));
    EXPECT_EQ(app.error("check_session", {{"token", second}}), "SESSION_INVALID");
    // Signing out with a token that matches no session succeeds too, with the same null result.
    EXPECT_EQ(app.ok("logout", {{"token", "not-a-token"}}), Json(nullptr));
}

TEST(SignIn, DisabledAccountsAndTheDefaultPassword) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string staff = testing::sign_in_with_keys(app, admin, {"members:view"});
    // The address has to be read while the account is active, since check_session refuses this
    // token once the account is disabled.
    const std::string email = app.ok("check_session", {{"token", staff}})["user"]["email"];
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("UPDATE users SET active = 0 WHERE email = ?1", email);
    }
    // Counts again at each call and over all actions, so a row of an unexpected kind would be
    // noticed too.
    const auto audit_rows = [&] { return count_rows(app, "SELECT COUNT(*) FROM audit_logs"); };
    const auto before = audit_rows();
    // The right password on a disabled account gets its own message and adds no audit row. A wrong
    // one gets the usual message and adds one, so the disabled state is told just to someone who
    // knows the password.
    EXPECT_EQ(app.error("login", credentials(email, testing::test_password)),
              "This account is disabled, contact management");
    EXPECT_EQ(audit_rows(), before);
    // A wrong password is answered as such, disabled or not.
    EXPECT_EQ(app.error("login", credentials(email, "wrong-pass")), "Incorrect email or password");
    EXPECT_EQ(audit_rows(), before + 1);
    // The direct update left the session row in place, so the answer is about the account and not
    // about the session.
    EXPECT_EQ(app.error("check_session", {{"token", staff}}), "ACCOUNT_DISABLED");

    const auto shared_hash = hash_password("keplo947");
    // Hashing can fail, and the result is dereferenced below, so the test has to stop here if it
    // did.
    ASSERT_TRUE(shared_hash.ok());
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("UPDATE users SET active = 1, password_hash = ?1 WHERE email = ?2", *shared_hash, email);
    }
    const Json first = app.ok("login", credentials(email, "keplo947"));
    // The flag is true in the sign-in reply and false when the same token is checked right after,
    // so a screen that wants to warn about the default password has to act on the sign-in reply.
    EXPECT_EQ(first["defaultPassword"], true);
    EXPECT_EQ(app.ok("check_session", {{"token", first["token"]}})["defaultPassword"], false);
}

// A request may also come as an array, read by position: name, email, password for the first
// manager, and email, password for a sign-in. Changing the field order of either request would
// break such callers. The length in the error is the number of elements received, here 1 of 2.
TEST(SignIn, RequestsAsArrays) {
    TestApp app;
    app.ok("create_first_admin", Json{{"req", Json::array({"Mona", "mona@club.test", "secret1"})}});
    app.ok("login", Json{{"req", Json::array({"mona@club.test", "secret1"})}});
    EXPECT_EQ(app.error("login", Json{{"req", Json::array({"mona@club.test"})}}),
              "invalid args `req` for command `login`: invalid length 1, expected struct LoginRequest with 2 "
              "elements");
}

}  // namespace
}  // namespace zarvo
