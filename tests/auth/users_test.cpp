// Staff accounts as the users screen manages them: creating, editing, disabling and
// deleting, the super-admin rules, the gender-scope rule and the grant rules.
#include <gtest/gtest.h>

#include <mutex>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// Carries a password of its own, so passing the result to update_user unchanged also sets that
// user's password; tests that mean to keep the old one blank or erase the field. The scope, the
// active flag and the super-admin flag are left out, and tests add them where they matter.
Json user_input(const std::string& email, const std::string& name, const Json& role_ids = Json::array()) {
    return {{"email", email}, {"fullName", name}, {"password", "secret1"}, {"roleIds", role_ids}};
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own app and a
// signed-in super admin, and nothing carries over between them.
class UserCommands : public ::testing::Test {
protected:
    // The order of these three members matters: they are initialized from top to bottom, signing
    // in needs the app, and the id is looked up with the token.
    TestApp app;
    std::string admin = testing::sign_in_admin(app);
    std::string admin_id = testing::user_id_of(app, admin);

    // Locks the database for the length of the query, so it must not be called from a block that
    // already holds db_lock.
    std::int64_t count(const std::string& sql, const std::string& value = "") {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(sql);
        if (statement.parameter_count() == 1) statement.bind_all(value);
        statement.step();
        return statement.int64(0);
    }

    // Reads the user through get_users as the super admin, so tests compare what the screen would
    // show and not raw columns. An id that is not in the list gives a null Json, which the
    // deletion test relies on.
    Json user_row(const std::string& id) {
        for (const Json& user : app.ok("get_users", {{"token", admin}})) {
            if (user["id"] == id) return user;
        }
        return Json();
    }

    // Looks a role up by its name, so tests do not depend on how role ids are made. A name that is
    // not listed gives an empty string.
    std::string role(const std::string& name) {
        for (const Json& r : app.ok("get_roles", {{"token", admin}})) {
            if (r["name"] == name) return r["id"];
        }
        return {};
    }

    // Returns the new user's id, which is what add_user replies with. An empty token stands for
    // the super admin; pass another to create the user as someone else.
    std::string add(const Json& input, const std::string& token = "") {
        return app.ok("add_user", {{"token", token.empty() ? admin : token}, {"user", input}});
    }
};

TEST_F(UserCommands, AddingStaff) {
    // The same role is given twice on purpose: the row read back lists "Reception" once, so
    // repeated ids are merged and do not make the call fail.
    Json input = user_input("  Sara@Club.TEST ", " Sara ", {role("Reception"), role("Reception")});
    input["phone"] = " 0100 ";
    const std::string sara = add(input);
    const Json row = user_row(sara);
    EXPECT_EQ(row["email"], "sara@club.test");
    EXPECT_EQ(row["fullName"], "Sara");
    // The phone keeps its spaces, unlike the name and the address.
    EXPECT_EQ(row["phone"], " 0100 ");
    EXPECT_EQ(row["roles"], Json::array({"Reception"}));
    EXPECT_EQ(row["isSuperAdmin"], false);
    EXPECT_EQ(row["active"], true);
    // Creating an account does not count as a sign-in, so there is no last login yet.
    EXPECT_EQ(row["lastLogin"], nullptr);
    EXPECT_EQ(row["genderScope"], "all");
    // The audit detail holds the cleaned address, not the one that was typed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'create_user' AND details = 'sara@club.test'"), 1);

    struct Case {
        Json input;
        const char* error;
    };
    Json no_password = user_input("x@club.test", "X");
    no_password.erase("password");
    Json short_password = user_input("x@club.test", "X");
    short_password["password"] = "12345";
    // The first case differs from Sara's address just in capitals, so uniqueness is tested on the
    // lower-cased form. The last one passes the field checks and fails in the database, where the
    // role id has no matching row.
    const Case refusals[] = {
        {user_input("SARA@club.test", "Other"), "This email is already in use"},
        {user_input("  ", "X"), "Name and email are required"},
        {user_input("x@club.test", " "), "Name and email are required"},
        {no_password, "The password must be at least 6 characters"},
        {short_password, "The password must be at least 6 characters"},
        {user_input("x@club.test", "X", {"no-such-role"}), "FOREIGN KEY constraint failed"},
    };
    // Comparing the totals matters most for the unknown role: the user must not remain when
    // linking the role fails.
    const auto users_before = count("SELECT COUNT(*) FROM users");
    for (const Case& c : refusals) {
        EXPECT_EQ(app.error("add_user", {{"token", admin}, {"user", c.input}}), c.error) << c.input.dump();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), users_before);

    // Six Arabic letters are six characters; the array form may leave off its last three fields.
    const std::string arabic =
        app.ok("add_user",
               {{"token", admin}, {"user", Json::array({"ar@club.test", "Arabic", nullptr, "كلمةسر", Json::array()})}});
    // Signing in with the same six letters shows that the password was stored as sent, and the id
    // in the reply ties the session to the new user. In the array form the fields run email, name,
    // phone, password, role ids.
    EXPECT_EQ(app.ok("login", {{"req", {{"email", "ar@club.test"}, {"password", "كلمةسر"}}}})["user"]["id"], arabic);

    // Super admins first, then everyone by creation time.
    const Json users = app.ok("get_users", {{"token", admin}});
    // Three are the manager, Sara and the array-form user; the six refused requests added none.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0]["id"], admin_id);
    EXPECT_EQ(users[1]["id"], sara);
    EXPECT_EQ(users[2]["id"], arabic);
    EXPECT_EQ(users[2]["roleIds"], Json::array());
}

TEST_F(UserCommands, EditingStaff) {
    const std::string sara = add(user_input("sara@club.test", "Sara", {role("Reception")}));
    const std::string sara_token =
        app.ok("login", {{"req", {{"email", "sara@club.test"}, {"password", "secret1"}}}})["token"];

    // Keeping one's own address is no clash; an empty password keeps the old one.
    Json edit = user_input("sara@club.test", "Sara Ali", {role("Trainer")});
    edit["password"] = "";
    edit["genderScope"] = "female";
    app.ok("update_user", {{"token", admin}, {"userId", sara}, {"user", edit}});
    // Name, role and scope all changed in one call. The role list is replaced, not added to:
    // Reception is gone and Trainer is left.
    Json row = user_row(sara);
    EXPECT_EQ(row["fullName"], "Sara Ali");
    EXPECT_EQ(row["roles"], Json::array({"Trainer"}));
    EXPECT_EQ(row["genderScope"], "female");
    // The session survives the edit because the empty password was not taken as a password change.
    app.ok("check_session", {{"token", sara_token}});

    // Without a scope the stored one stays.
    edit.erase("genderScope");
    app.ok("update_user", {{"token", admin}, {"userId", sara}, {"user", edit}});
    EXPECT_EQ(user_row(sara)["genderScope"], "female");

    struct Case {
        std::string id;
        Json input;
        const char* error;
    };
    // Omar exists so that the first refusal below has an address to clash with.
    add(user_input("omar@club.test", "Omar"));
    Json three = edit;
    three["password"] = "abc";
    // The unknown role is the case to watch. It comes with a valid name and password, so a partly
    // applied update would rename Sara back from "Sara Ali" or drop her Trainer role; the checks
    // after the loop look for both. A user id that does not exist gives the database's own "no
    // rows" text.
    const Case refusals[] = {
        {sara, user_input("omar@club.test", "Sara"), "This email is already in use"},
        {sara, three, "The password must be at least 6 characters"},
        {sara, user_input(" ", "Sara"), "Name and email are required"},
        {sara, user_input("sara@club.test", ""), "Name and email are required"},
        {sara, user_input("sara@club.test", "Sara", {"no-such-role"}), "FOREIGN KEY constraint failed"},
        {"no-such-user", user_input("ghost@club.test", "Ghost"), "Query returned no rows"},
    };
    // Refused updates must leave no audit row, so the total is taken before the loop and compared
    // after it.
    const auto audit_before = count("SELECT COUNT(*) FROM audit_logs");
    for (const Case& c : refusals) {
        EXPECT_EQ(app.error("update_user", {{"token", admin}, {"userId", c.id}, {"user", c.input}}), c.error)
            << c.input.dump();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audit_before);
    row = user_row(sara);
    EXPECT_EQ(row["fullName"], "Sara Ali");
    EXPECT_EQ(row["roles"], Json::array({"Trainer"}));

    // A new password set by someone else ends the user's sessions.
    Json reset = edit;
    reset["password"] = "newpass1";
    app.ok("update_user", {{"token", admin}, {"userId", sara}, {"user", reset}});
    EXPECT_EQ(app.error("check_session", {{"token", sara_token}}), "SESSION_INVALID");

    // Disabling ends them too.
    const std::string again =
        app.ok("login", {{"req", {{"email", "sara@club.test"}, {"password", "newpass1"}}}})["token"];
    // Also copied from the edit with the empty password. With no password change in the request,
    // the lost session can be put down to disabling alone.
    Json disable = edit;
    disable["active"] = false;
    app.ok("update_user", {{"token", admin}, {"userId", sara}, {"user", disable}});
    // The sign-in just above gave Sara a session row, so zero shows that update_user removed it.
    // This differs from setting active to 0 directly in the table, which leaves the row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE user_id = ?1", sara), 0);
    EXPECT_EQ(user_row(sara)["active"], false);
    // Four accepted updates: the edit, the one without a scope, the new password and the
    // disabling. The refused ones are not in the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'update_user' AND resource_id = ?1", sara), 4);

    // A manager setting their own password signs out their other desks, not this one.
    const std::string elsewhere =
        app.ok("login", {{"req", {{"email", testing::test_admin_email}, {"password", testing::test_password}}}})["token"];
    Json own = user_input(testing::test_admin_email, "Club Manager");
    // Leaving the flag out would read as giving it up, which is refused for the last active super
    // admin.
    own["isSuperAdmin"] = true;
    own["password"] = "manager-new-1";
    app.ok("update_user", {{"token", admin}, {"userId", admin_id}, {"user", own}});
    // The session that made the change is spared and the account's other one ends, so managers are
    // not thrown out of the screen they are using.
    EXPECT_EQ(app.error("check_session", {{"token", elsewhere}}), "SESSION_INVALID");
    app.ok("check_session", {{"token", admin}});
}

// The manager here holds the user keys but not the super-admin flag, so the refusals it meets come
// from the super-admin rules and not from a missing key.
TEST_F(UserCommands, TheSuperAdminRules) {
    const std::string manager = testing::sign_in_with_keys(
        app, admin, {"users:view", "users:create", "users:edit", "users:delete", "roles:view"});
    const std::string manager_id = testing::user_id_of(app, manager);
    const std::string manager_email = user_row(manager_id)["email"];
    const Json admin_row = user_row(admin_id);

    Json super = user_input("boss@club.test", "Boss");
    super["isSuperAdmin"] = true;
    EXPECT_EQ(app.error("add_user", {{"token", manager}, {"user", super}}),
              "Only a super admin can create another super admin");

    // The flag is kept at true so that the request asks for no change of rights. What is refused
    // is a plain edit of a super admin by someone who is not one.
    Json keep_admin = user_input(admin_row["email"], "Changed");
    keep_admin["isSuperAdmin"] = true;
    EXPECT_EQ(app.error("update_user", {{"token", manager}, {"userId", admin_id}, {"user", keep_admin}}),
              "You can't edit the super admin account");

    const std::string plain = add(user_input("plain@club.test", "Plain"));
    Json promote = user_input("plain@club.test", "Plain");
    promote["isSuperAdmin"] = true;
    EXPECT_EQ(app.error("update_user", {{"token", manager}, {"userId", plain}, {"user", promote}}),
              "Only a super admin can grant or remove super admin rights");

    // The manager's current role ids are sent back unchanged; otherwise the rule against changing
    // one's own roles could be the one that answers.
    Json self_disable = user_input(manager_email, "Manager", user_row(manager_id)["roleIds"]);
    self_disable["active"] = false;
    EXPECT_EQ(app.error("update_user", {{"token", manager}, {"userId", manager_id}, {"user", self_disable}}),
              "This account can't be disabled");

    // The last active super admin keeps the flag; with a second one it can go.
    Json demote = user_input(admin_row["email"], "Manager");
    // The request has no super-admin flag, which counts as false, so it asks to demote the last
    // one.
    EXPECT_EQ(app.error("update_user", {{"token", admin}, {"userId", admin_id}, {"user", demote}}),
              "At least one super admin must remain");
    // Built from the request that keeps the flag, so disabling is the one thing being refused
    // here.
    Json disable_admin = keep_admin;
    disable_admin["active"] = false;
    EXPECT_EQ(app.error("update_user", {{"token", admin}, {"userId", admin_id}, {"user", disable_admin}}),
              "This account can't be disabled");
    // Now there are two active super admins, so the next update may take the flag away again and
    // still leave one. It does so by leaving the flag out.
    app.ok("update_user", {{"token", admin}, {"userId", plain}, {"user", promote}});
    EXPECT_EQ(user_row(plain)["isSuperAdmin"], true);
    app.ok("update_user", {{"token", admin}, {"userId", plain}, {"user", user_input("plain@club.test", "Plain")}});
    EXPECT_EQ(user_row(plain)["isSuperAdmin"], false);

    // An inactive super admin does not count as one that remains, and is not the last one either.
    const std::string dormant = add(super);
    {
        // Set directly in the table, since update_user will not disable a super admin.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("UPDATE users SET active = 0 WHERE id = ?1", dormant);
    }
    // Two accounts carry the flag at this point but one is active, and the rule counts active
    // ones.
    EXPECT_EQ(app.error("update_user", {{"token", admin}, {"userId", admin_id}, {"user", demote}}),
              "At least one super admin must remain");
    // Dropping the flag and keeping the account inactive in one request is refused, because the
    // account still counts as a super admin when its active flag is judged. The same request with
    // active set to true goes through.
    Json dormant_demoted = user_input("boss@club.test", "Boss");
    dormant_demoted["active"] = false;
    EXPECT_EQ(app.error("update_user", {{"token", admin}, {"userId", dormant}, {"user", dormant_demoted}}),
              "This account can't be disabled");
    dormant_demoted["active"] = true;
    app.ok("update_user", {{"token", admin}, {"userId", dormant}, {"user", dormant_demoted}});

    // Deleting.
    EXPECT_EQ(app.error("delete_user", {{"token", admin}, {"userId", admin_id}}), "You can't delete your own account");
    EXPECT_EQ(app.error("delete_user", {{"token", manager}, {"userId", manager_id}}),
              "You can't delete your own account");
    EXPECT_EQ(app.error("delete_user", {{"token", manager}, {"userId", admin_id}}), "The super admin can't be deleted");
    const auto audit_before = count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_user'");
    // A missing user is an error, not a silent success, and it must not leave a delete_user row in
    // the log.
    EXPECT_EQ(app.error("delete_user", {{"token", admin}, {"userId", "no-such-user"}}), "Query returned no rows");
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_user'"), audit_before);

    // This sign-in serves two checks after the deletion: it leaves a live session that must end
    // and a "login" audit row that must outlive the user.
    const std::string plain_token =
        app.ok("login", {{"req", {{"email", "plain@club.test"}, {"password", "secret1"}}}})["token"];
    app.ok("delete_user", {{"token", manager}, {"userId", plain}});
    EXPECT_TRUE(user_row(plain).is_null());
    EXPECT_EQ(app.error("check_session", {{"token", plain_token}}), "SESSION_INVALID");
    // Its audit rows stay, without a user.
    const Json logs = app.ok("get_audit_logs", {{"token", admin}, {"limit", 5000}});
    bool found_orphan = false;
    for (const Json& entry : logs) {
        // The plain user is the one deleted account, so a "login" row with a null user id is its
        // sign-in. The name has to be null as well, since there is no user left to take it from.
        if (entry["action"] == "login" && entry["userId"].is_null()) found_orphan = entry["userName"].is_null();
    }
    EXPECT_TRUE(found_orphan);
}

// The rule compares the keys of a role with the keys of the person granting it. Two cases are set
// apart: roles the target already has, and roles of one's own.
TEST_F(UserCommands, NobodyGivesMoreThanTheyHold) {
    const std::string manager = testing::sign_in_with_keys(
        app, admin, {"users:view", "users:create", "users:edit", "members:view", "checkin:view"});
    const std::string manager_id = testing::user_id_of(app, manager);
    // The role the manager was signed in with; it is needed later to send the manager's own roles
    // back unchanged.
    const std::string own_role = user_row(manager_id)["roleIds"][0];

    // A role of keys the manager holds is fine; one with more is not, the super-admin role included.
    const std::string small = app.ok("add_role", {{"token", admin}, {"name", "Small"}});
    // Gives the role one key, "members:view", which the manager also holds.
    app.ok("update_role_permissions", {{"token", admin}, {"roleId", small}, {"keys", {"members:view"}}});
    const std::string clerk = add(user_input("clerk@club.test", "Clerk", {small}), manager);
    EXPECT_EQ(
        app.error("add_user", {{"token", manager}, {"user", user_input("x@club.test", "X", {role("Super Admin")})}}),
        "You can't grant a permission you don't have (attendance:delete)");
    // The request keeps the role the clerk has and adds Trainer. The addition is what fails, on a
    // key the manager lacks, and the check below shows that the old roles stay in place.
    EXPECT_EQ(app.error("update_user", {{"token", manager},
                                        {"userId", clerk},
                                        {"user", user_input("clerk@club.test", "Clerk", {small, role("Trainer")})}}),
              "You can't grant a permission you don't have (attendance:view)");
    EXPECT_EQ(user_row(clerk)["roleIds"], Json::array({small}));

    // A role the target already holds may stay, even when it has grown past the manager's keys,
    // but the manager may no longer set that user's password: that would hand over the extra key.
    app.ok("update_role_permissions", {{"token", admin}, {"roleId", small}, {"keys", {"members:view", "pos:view"}}});
    // Erasing the password means it is left as it is, so this edit passes although the role now
    // holds "pos:view". The same edit with a password is refused and names that key.
    Json keep_password = user_input("clerk@club.test", "Clerk B", {small});
    keep_password.erase("password");
    app.ok("update_user", {{"token", manager}, {"userId", clerk}, {"user", keep_password}});
    EXPECT_EQ(app.error("update_user", {{"token", manager},
                                        {"userId", clerk},
                                        {"user", user_input("clerk@club.test", "Clerk B", {small})}}),
              "You can't grant a permission you don't have (pos:view)");

    // One's own roles are not one's own to change.
    EXPECT_EQ(app.error("update_user", {{"token", manager},
                                        {"userId", manager_id},
                                        {"user", user_input(user_row(manager_id)["email"], "Me", {own_role, small})}}),
              "You can't change your own roles");
    // The same request without the extra role passes. It carries a password too, so setting one's
    // own is allowed.
    app.ok("update_user", {{"token", manager},
                           {"userId", manager_id},
                           {"user", user_input(user_row(manager_id)["email"], "Me", {own_role})}});
    EXPECT_EQ(user_row(manager_id)["fullName"], "Me");

    // A super admin may do all of it.
    app.ok("update_user",
           {{"token", admin}, {"userId", clerk}, {"user", user_input("clerk@club.test", "Clerk", {role("Admin")})}});
}

TEST_F(UserCommands, AScopedManagerStaysInsideTheScope) {
    const std::string manager =
        testing::sign_in_with_keys(app, admin, {"users:view", "users:create", "users:edit"}, "female");
    // No scope is sent, so the new user takes the creator's "female". Created by the super admin,
    // who is not limited, the default is "all".
    const std::string inherited = add(user_input("f1@club.test", "F1"), manager);
    EXPECT_EQ(user_row(inherited)["genderScope"], "female");

    // "Female" is refused along with the wider scopes: the value is compared exactly, capitals
    // included.
    for (const char* wider : {"all", "male", "Female"}) {
        Json input = user_input("f2@club.test", "F2");
        input["genderScope"] = wider;
        EXPECT_EQ(app.error("add_user", {{"token", manager}, {"user", input}}),
                  "You can't grant wider visibility than your own")
            << wider;
    }
    // None of the three refused requests may have left a user behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE email = 'f2@club.test'"), 0);

    const std::string everyone = add(user_input("all@club.test", "All"));
    // The request names no scope. What blocks it is the target's stored "all", which is outside
    // the manager's scope.
    EXPECT_EQ(app.error("update_user",
                        {{"token", manager}, {"userId", everyone}, {"user", user_input("all@club.test", "All")}}),
              "You can't grant wider visibility than your own");
    // An unknown id gets the scope answer here, while the super admin is told that no row was
    // found. A scoped manager therefore cannot tell a missing user from one outside the scope.
    EXPECT_EQ(app.error("update_user",
                        {{"token", manager}, {"userId", "no-such-user"}, {"user", user_input("n@club.test", "N")}}),
              "You can't grant wider visibility than your own");
    Json widen = user_input("f1@club.test", "F1");
    widen["genderScope"] = "all";
    EXPECT_EQ(app.error("update_user", {{"token", manager}, {"userId", inherited}, {"user", widen}}),
              "You can't grant wider visibility than your own");
    // The same user can be edited once the request does not widen the scope, so the refusal above
    // was about the new value and not the target.
    app.ok("update_user", {{"token", manager}, {"userId", inherited}, {"user", user_input("f1@club.test", "F1 b")}});

    // Comes last because it switches the messages to Arabic for the rest of the test.
    const testing::ScopedLanguage arabic(false);
    EXPECT_EQ(app.error("update_user", {{"token", manager}, {"userId", inherited}, {"user", widen}}),
              "مش مسموح تدي صلاحية رؤية أوسع من صلاحيتك");
}

}  // namespace
}  // namespace zarvo
