// The session guard and the permission check, as every protected command meets them.
#include "auth/session.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "auth/sign_in.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/dates.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// The helpers write and read the tables directly, to set up times and states that the commands
// alone wouldn't reach. Each takes the database lock itself, so none may be called while a test
// holds it.
class SessionTest : public ::testing::Test {
protected:
    TestApp app;
    // Declared after app, because members are initialised in that order and the sign-in uses app.
    std::string admin = testing::sign_in_admin(app);

    template <class... Values>
    void sql(const std::string& statement, const Values&... values) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute(statement, values...);
    }

    // Gives -1 when the session has no row, which is how the tests see that it was deleted.
    std::int64_t expires_at(const std::string& token) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare("SELECT expires_at FROM sessions WHERE token = ?1");
        // The table keeps a hash of the token, so a lookup by the token itself would find nothing.
        statement.bind_all(session_token_hash(token));
        if (!statement.step()) return -1;
        return statement.int64(0);
    }

    void set_expiry(const std::string& token, std::int64_t at) {
        sql("UPDATE sessions SET expires_at = ?1 WHERE token = ?2", at, session_token_hash(token));
    }

    std::int64_t session_rows(const std::string& user_id) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare("SELECT COUNT(*) FROM sessions WHERE user_id = ?1");
        statement.bind_all(user_id);
        statement.step();
        return statement.int64(0);
    }
};

TEST_F(SessionTest, UnknownAndEmptyTokensAreInvalid) {
    EXPECT_EQ(app.error("get_my_permissions", {{"token", "0123abcd"}}), "SESSION_INVALID");
    EXPECT_EQ(app.error("get_my_permissions", {{"token", ""}}), "SESSION_INVALID");
    // The stored hash is no token either.
    EXPECT_EQ(app.error("get_my_permissions", {{"token", session_token_hash(admin)}}), "SESSION_INVALID");
    // The lock was released on every refusal.
    app.ok("get_my_permissions", {{"token", admin}});
}

TEST_F(SessionTest, ExpiryAndSlidingAtTheirEdges) {
    // Just expired: refused and removed.
    set_expiry(admin, now_ms() - 1);
    EXPECT_EQ(app.error("check_session", {{"token", admin}}), "SESSION_EXPIRED");
    // The refused command also deleted the row, so it isn't merely left to lie there expired.
    EXPECT_EQ(expires_at(admin), -1);

    // Still alive with less than the threshold left: pushed out to a full week.
    const std::string token = testing::sign_in_admin(app);  // a second manager account
    // Read before the command, so the new expiry, a full lifetime from a later or equal moment,
    // can't be below before + session_lifetime_ms.
    const std::int64_t before = now_ms();
    set_expiry(token, before + 1000);
    app.ok("check_session", {{"token", token}});
    EXPECT_GE(expires_at(token), before + session_lifetime_ms);

    // Used 30 seconds after sign-in: not rewritten.
    const std::int64_t fresh = now_ms() + session_lifetime_ms - 30'000;
    set_expiry(token, fresh);
    app.ok("check_session", {{"token", token}});
    // Exact equality proves that no write took place. Sparing sessions renewed moments ago keeps
    // busy desks from writing on each command.
    EXPECT_EQ(expires_at(token), fresh);

    // Used 61 seconds after sign-in: rewritten.
    const std::int64_t older = now_ms() + session_lifetime_ms - 61'000;
    set_expiry(token, older);
    app.ok("check_session", {{"token", token}});
    // The new expiry is at least a full lifetime from when older was worked out, so at least
    // 61,000 ms above it. Asking for more than 60,000 tells a real renewal from a small shift.
    EXPECT_GT(expires_at(token), older + 60'000);
}

// A session kept busy slides on a week at a time, but never past 30 days from its sign-in.
TEST_F(SessionTest, ASlidingSessionEndsThirtyDaysAfterItsSignIn) {
    const std::string token = testing::sign_in_admin(app);
    // Moves only the sign-in into the past and leaves the expiry a full lifetime ahead, so a
    // refusal can only come from the limit on total age.
    const auto signed_in_ago = [&](std::int64_t ms) {
        sql("UPDATE sessions SET created_at = ?1, expires_at = ?2 WHERE token = ?3", now_ms() - ms,
            now_ms() + session_lifetime_ms, session_token_hash(token));
    };
    // One minute short of the limit, so still accepted.
    signed_in_ago(session_longest_life_ms - 60'000);
    app.ok("check_session", {{"token", token}});
    // One second past it. Both columns are set afresh, so whatever the accepted command did to the
    // expiry has no effect here.
    signed_in_ago(session_longest_life_ms + 1'000);
    EXPECT_EQ(app.error("check_session", {{"token", token}}), "SESSION_EXPIRED");
    EXPECT_EQ(expires_at(token), -1);
    // Another session is untouched by the refusal.
    app.ok("check_session", {{"token", admin}});
}

TEST_F(SessionTest, ADisabledAccountLosesEverySession) {
    const std::string staff = testing::sign_in_with_keys(app, admin, {"members:view"});
    const std::string user_id = testing::user_id_of(app, staff);
    {
        // The lock covers both start_session calls and is released at the end of the block, before
        // session_rows takes it again.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        start_session(app.db(), user_id);
        start_session(app.db(), user_id);
    }
    // One session from signing in and two started here.
    ASSERT_EQ(session_rows(user_id), 3);
    sql("UPDATE users SET active = 0 WHERE id = ?1", user_id);
    EXPECT_EQ(app.error("get_my_permissions", {{"token", staff}}), "ACCOUNT_DISABLED");
    // A single refused command with one token removed all three sessions, not just its own.
    EXPECT_EQ(session_rows(user_id), 0);
}

TEST_F(SessionTest, WhatTheContextCarries) {
    const std::string staff = testing::sign_in_with_keys(app, admin, {"members:view", "leads:view"}, "female");
    const std::string staff_id = testing::user_id_of(app, staff);
    const std::string admin_id = testing::user_id_of(app, admin);

    // Calls the guard directly, as no command shows these fields together, and copies them out
    // before the session ends with the lambda.
    const auto context_of = [&](const std::string& token) {
        auto session = require_session(app.state(), token);
        EXPECT_TRUE(session.ok()) << session.error();
        return std::make_tuple(session->is_super_admin, session->gender_scope, session->permissions);
    };

    auto [super_admin, scope, keys] = context_of(staff);
    EXPECT_FALSE(super_admin);
    EXPECT_EQ(scope, std::optional<std::string>("female"));
    // Compared as a set, because the order of the keys isn't fixed.
    EXPECT_EQ(keys, (std::unordered_set<std::string>{"members:view", "leads:view"}));

    // Only the exact texts scope a user.
    for (const char* stored : {"Female", "all", " male"}) {
        sql("UPDATE users SET gender_scope = ?1 WHERE id = ?2", std::string(stored), staff_id);
        // Another case, an unknown word and a leading blank all leave the user without a scope.
        // The context is read anew for each token check, so the same session sees the changed
        // column.
        EXPECT_EQ(std::get<1>(context_of(staff)), std::nullopt) << stored;
    }

    // A super admin has no scope and an empty key set, whatever the columns say.
    sql("UPDATE users SET gender_scope = 'female' WHERE id = ?1", admin_id);
    auto [admin_flag, admin_scope, admin_keys] = context_of(admin);
    EXPECT_TRUE(admin_flag);
    EXPECT_EQ(admin_scope, std::nullopt);
    // Empty although a super admin may do everything: the flag has to be asked first, not the set.
    EXPECT_TRUE(admin_keys.empty());

    // Only the value 1 makes a super admin.
    sql("UPDATE users SET is_super_admin = 2 WHERE id = ?1", staff_id);
    EXPECT_FALSE(std::get<0>(context_of(staff)));
}

TEST_F(SessionTest, PermissionAnswersAndRefusals) {
    // One stand-for-all entry is sent instead of the 105 separate keys.
    EXPECT_EQ(app.ok("get_my_permissions", {{"token", admin}}), Json::array({"all:all"}));
    // The pair isn't in the vocabulary at all, and a super admin still gets a yes.
    EXPECT_EQ(app.ok("check_permission", {{"token", admin}, {"resource", "anything"}, {"action", "at_all"}}),
              Json(true));

    const std::string reader = testing::sign_in_with_keys(app, admin, {"reports:view", "members:view"});
    EXPECT_EQ(app.ok("check_permission", {{"token", reader}, {"resource", "members"}, {"action", "view"}}), Json(true));
    // Keys are case-sensitive.
    EXPECT_EQ(app.ok("check_permission", {{"token", reader}, {"resource", "Members"}, {"action", "view"}}),
              Json(false));
    Json mine = app.ok("get_my_permissions", {{"token", reader}});
    // get_my_permissions promises no order, so the list is sorted before it is compared.
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(mine, Json::array({"members:view", "reports:view"}));
    // The sign-in answer carries them sorted.
    EXPECT_EQ(app.ok("check_session", {{"token", reader}})["permissions"],
              Json::array({"members:view", "reports:view"}));

    // Any-of lists name their first pair when none is held.
    app.ok("get_staff_list", {{"token", reader}});
    // users:view would open this command too, as shown further down, but the message names only
    // roles:view.
    EXPECT_EQ(app.error("get_roles", {{"token", reader}}), "PERMISSION_DENIED:roles:view");
    const std::string nobody = testing::sign_in_with_keys(app, admin, {});
    EXPECT_EQ(app.ok("get_my_permissions", {{"token", nobody}}), Json::array());
    // The reader above got this list without cashbox:view_all, so that pair is only the first of
    // several that will do.
    EXPECT_EQ(app.error("get_staff_list", {{"token", nobody}}), "PERMISSION_DENIED:cashbox:view_all");
    EXPECT_EQ(app.error("get_audit_logs", {{"token", nobody}}), "PERMISSION_DENIED:audit:view");
    // No user "x" exists, yet the answer is about the permission: it is checked before the user is
    // looked up.
    EXPECT_EQ(app.error("delete_user", {{"token", nobody}, {"userId", "x"}}), "PERMISSION_DENIED:users:delete");
    const std::string user_reader = testing::sign_in_with_keys(app, admin, {"users:view"});
    app.ok("get_roles", {{"token", user_reader}});
    app.ok("get_permissions", {{"token", user_reader}});
}

TEST_F(SessionTest, AGrantChangeTakesEffectOnTheNextCommand) {
    const std::string staff = testing::sign_in_with_keys(app, admin, {"audit:view"});
    app.ok("get_audit_logs", {{"token", staff}});
    // With two accounts, index 1 has to be the staff member; the admin holds no role, so its list
    // would have no first entry.
    const std::string role_id = app.ok("get_users", {{"token", admin}})[1]["roleIds"][0];
    app.ok("update_role_permissions", {{"token", admin}, {"roleId", role_id}, {"keys", Json::array()}});
    // The same token is refused without a new sign-in, because the keys are read for each command
    // and not kept from the time of sign-in.
    EXPECT_EQ(app.error("get_audit_logs", {{"token", staff}}), "PERMISSION_DENIED:audit:view");
}

TEST_F(SessionTest, AKeyHeldThroughTwoRolesIsListedOnce) {
    // Each call gives its user a role of its own, so the two overlapping key lists sit in separate
    // roles.
    const std::string staff = testing::sign_in_with_keys(app, admin, {"members:view"});
    const std::string other = testing::sign_in_with_keys(app, admin, {"members:view", "leads:view"});
    const std::string staff_id = testing::user_id_of(app, staff);
    const std::string other_id = testing::user_id_of(app, other);
    // Adds the other user's role to the one the staff member already has, so members:view now
    // reaches them twice.
    sql("INSERT INTO user_roles (user_id, role_id) SELECT ?1, role_id FROM user_roles WHERE user_id = ?2", staff_id,
        other_id);
    // Three grants through two roles come out as two keys, in sorted order.
    EXPECT_EQ(app.ok("check_session", {{"token", staff}})["permissions"], Json::array({"leads:view", "members:view"}));
}

}  // namespace
}  // namespace zarvo
