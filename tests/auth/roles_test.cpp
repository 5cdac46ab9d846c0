// The stored roles and permissions after start-up, and the roles screen's commands.
#include "auth/roles.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// name -> number of keys held, read straight from the tables.
std::map<std::string, std::int64_t> grant_counts(TestApp& app) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    // The subquery keeps roles without any key in the result with a count of 0, where a plain join
    // would drop them; the tests below look such roles up with at().
    Statement statement = app.db().prepare(
        "SELECT r.name, (SELECT COUNT(*) FROM role_permissions rp WHERE rp.role_id = r.id) FROM roles r");
    std::map<std::string, std::int64_t> counts;
    while (statement.step()) counts[statement.text(0)] = statement.int64(1);
    return counts;
}

// Returns the first column of each row as text, so a count comes back as "105". Rows keep the
// order of the query, which therefore has to sort when more than one is expected.
std::vector<std::string> table_rows(TestApp& app, const std::string& sql) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    Statement statement = app.db().prepare(sql);
    std::vector<std::string> rows;
    while (statement.step()) rows.push_back(statement.text(0));
    return rows;
}

// The values fill ?1, ?2 and so on in order. It takes the lock itself, so the caller must not hold
// it.
template <class... Values>
void run_sql(TestApp& app, const std::string& sql, const Values&... values) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    app.db().execute(sql, values...);
}

TEST(RoleVocabulary, KeysAndDefaults) {
    const auto vocabulary = permission_vocabulary();
    // An assertion that stops the test, because front() and back() below need a list that isn't
    // empty.
    ASSERT_EQ(vocabulary.size(), 105u);
    EXPECT_EQ(vocabulary.front(), PermissionPairText("dashboard", "view"));
    EXPECT_EQ(vocabulary.back(), PermissionPairText("widget", "crowd_meter"));
    // 23 of the 105 keys are widgets, which leaves 82 for the other resources.
    EXPECT_EQ(std::count_if(vocabulary.begin(), vocabulary.end(), [](auto& p) { return p.first == "widget"; }), 23);

    const auto admin = default_role_permissions("Admin");
    // 105 less the two keys checked below, roles:delete and users:delete, is 103.
    EXPECT_EQ(admin.size(), 103u);
    EXPECT_EQ(std::count(admin.begin(), admin.end(), "roles:delete"), 0);
    EXPECT_EQ(std::count(admin.begin(), admin.end(), "users:delete"), 0);
    // These lists are shorter than what a new database stores: start-up ends with 54 grants for
    // Reception and 30 for Trainer, 3 and 5 more. A change here has to be weighed against those
    // counts too.
    EXPECT_EQ(default_role_permissions("Reception").size(), 51u);
    EXPECT_EQ(default_role_permissions("Trainer").size(), 25u);
    // Names match exactly, so another case or a trailing space finds nothing. Super Admin has no
    // list here either, though its stored role holds all 105 keys.
    for (const char* other : {"admin", "Admin ", "Super Admin"}) EXPECT_TRUE(default_role_permissions(other).empty());
}

// The permissions sit in an unordered set, so the order of the answer has to come from the table
// passed in: kpi_members stands before crowd_meter there.
TEST(RoleVocabulary, WidgetsFollowTheTableOrder) {
    SessionContext session;
    session.permissions = {"widget:crowd_meter", "widget:kpi_members"};
    const std::vector<std::string> table(dashboard_widgets.begin(), dashboard_widgets.end());
    EXPECT_EQ(allowed_widgets(session, table), (std::vector<std::string>{"kpi_members", "crowd_meter"}));
    // The flag alone opens the whole table; the two keys set above stay as they are.
    session.is_super_admin = true;
    EXPECT_EQ(allowed_widgets(session, table), table);
}

TEST(RoleSeed, ANewFileAndASecondStart) {
    TestApp app;
    // Super Admin holds the full vocabulary, and Admin the same less its two missing keys.
    const std::map<std::string, std::int64_t> expected{
        {"Super Admin", 105}, {"Admin", 103}, {"Reception", 54}, {"Trainer", 30}};
    EXPECT_EQ(grant_counts(app), expected);
    EXPECT_EQ(table_rows(app, "SELECT COUNT(*) FROM permissions"), std::vector<std::string>{"105"});
    // A new file gets the flags too, so the next start doesn't apply these defaults again.
    for (const char* flag :
         {"rbac_defaults_v2", "rbac_defaults_v3", "rbac_defaults_v4", "rbac_defaults_v5", "rbac_defaults_v6"}) {
        EXPECT_EQ(get_setting(app.db(), flag), std::optional<std::string>("1")) << flag;
    }
    EXPECT_EQ(table_rows(app, "SELECT description FROM roles WHERE name = 'Admin'"),
              std::vector<std::string>{"Runs the zarvo and the staff"});

    // Joins role id and permission id into one text per grant and sorts them, so two equal lists
    // mean exactly the same grants.
    const auto snapshot = [&](TestApp& a) {
        return table_rows(a,
                          "SELECT r.id || p.id FROM role_permissions rp JOIN roles r ON r.id = rp.role_id "
                          "JOIN permissions p ON p.id = rp.permission_id ORDER BY 1");
    };
    const auto before = snapshot(app);
    // Edits the seed must keep: a removed key and a changed description.
    run_sql(app, "DELETE FROM role_permissions WHERE role_id = (SELECT id FROM roles WHERE name = 'Reception')");
    run_sql(app, "UPDATE roles SET description = 'Our desk' WHERE name = 'Trainer'");
    // Taken after both edits; this, not the first snapshot, is what the second start must leave
    // alone.
    const auto edited = snapshot(app);

    // Opens the same database file again, so the start-up seeding runs over the edited tables.
    TestApp again(app.folder() / "zarvo.db");
    EXPECT_EQ(snapshot(again), edited);
    // With its flags set, an emptied role stays empty instead of getting its 54 keys back.
    EXPECT_EQ(grant_counts(again).at("Reception"), 0);
    EXPECT_EQ(table_rows(again, "SELECT description FROM roles WHERE name = 'Trainer'"),
              std::vector<std::string>{"Our desk"});
    // Shows that the delete really removed grants; without that, the equal snapshots above would
    // prove nothing.
    EXPECT_NE(before, edited);
}

TEST(RoleSeed, OldResourcesCarryOverStaleKeysGoAndFlagsAreKept) {
    const testing::LanguageKept language;
    TestApp app;
    // The fixed id lets the grants below name the role directly.
    run_sql(app, "INSERT INTO roles (id, name, created_at) VALUES ('cashier', 'Cashier', 1)");
    // Only the first has a successor, pos:view. The others must go, members:fly among them: its
    // resource is known but its action is not.
    for (const char* old_key : {"store:view", "payments:create", "colour:blue", "members:fly"}) {
        const std::string key = old_key;
        // For "store:view" the colon is at 5, giving the resource "store" and the action "view".
        const auto colon = key.find(':');
        run_sql(app, "INSERT INTO permissions (id, resource, action) VALUES (?1, ?2, ?3)", "old-" + key,
                key.substr(0, colon), key.substr(colon + 1));
        // Each old permission is also granted, so the seed has to deal with the grant as well as
        // the permission row.
        run_sql(app, "INSERT INTO role_permissions (role_id, permission_id) VALUES ('cashier', ?1)", "old-" + key);
    }
    // A flag with any value counts as done; a missing one runs again.
    run_sql(app, "DELETE FROM role_permissions WHERE role_id = (SELECT id FROM roles WHERE name = 'Reception')");
    run_sql(app, "UPDATE settings SET value = '0' WHERE key = 'rbac_defaults_v2'");
    // With Reception emptied first, whatever it holds after the next start comes from the steps
    // that ran again.
    run_sql(app, "DELETE FROM settings WHERE key = 'rbac_defaults_v6'");
    // A built-in role that went missing comes back in the language in force.
    run_sql(app, "DELETE FROM roles WHERE name = 'Trainer'");
    // Written before the second start, since the seed picks the language of the descriptions while
    // it runs. REPLACE covers a setting that is already there.
    run_sql(app, "INSERT OR REPLACE INTO settings (key, value) VALUES ('language', 'ar')");

    TestApp again(app.folder() / "zarvo.db");
    // Of the four old grants one is left, moved from store to pos.
    EXPECT_EQ(table_rows(again,
                         "SELECT p.resource || ':' || p.action FROM role_permissions rp "
                         "JOIN permissions p ON p.id = rp.permission_id WHERE rp.role_id = 'cashier'"),
              std::vector<std::string>{"pos:view"});
    // Back to the exact vocabulary: the four added rows neither stay nor leave a gap.
    EXPECT_EQ(table_rows(again, "SELECT COUNT(*) FROM permissions"), std::vector<std::string>{"105"});
    // Just the two daypass keys, not the 54 of a new file: the v6 step ran again, and the steps
    // whose flags were still there did not.
    EXPECT_EQ(table_rows(again,
                         "SELECT p.resource || ':' || p.action FROM role_permissions rp JOIN permissions p ON "
                         "p.id = rp.permission_id JOIN roles r ON r.id = rp.role_id WHERE r.name = 'Reception' "
                         "ORDER BY 1"),
              (std::vector<std::string>{"daypass:create", "daypass:view"}));
    // The value is left at '0', so the seed looks at whether the flag exists and not at what it
    // says.
    EXPECT_EQ(get_setting(again.db(), "rbac_defaults_v2"), std::optional<std::string>("0"));
    EXPECT_EQ(get_setting(again.db(), "rbac_defaults_v6"), std::optional<std::string>("1"));
    EXPECT_EQ(table_rows(again, "SELECT description FROM roles WHERE name = 'Trainer'"),
              std::vector<std::string>{"المدرب: التمارين والمواعيد"});
    // The role comes back without its 30 keys, because the steps that would grant them are already
    // marked as done.
    EXPECT_EQ(grant_counts(again).at("Trainer"), 0);
    // Super Admin still ends with the full set.
    EXPECT_EQ(grant_counts(again).at("Super Admin"), 105);
}

// Each test gets its own fixture, and so a new database with only the built-in roles and one
// signed-in admin.
class RoleCommands : public ::testing::Test {
protected:
    TestApp app;
    // Must stay below app: members are initialised in the order they are declared, and signing in
    // needs a running app.
    std::string admin = testing::sign_in_admin(app);

    // Asks get_roles again on each call, so it shows the state after the last command. A missing
    // role comes back as null, which the tests use to prove that a role is gone.
    Json role_named(const std::string& name) {
        for (const Json& role : app.ok("get_roles", {{"token", admin}})) {
            if (role["name"] == name) return role;
        }
        return Json();
    }
};

TEST_F(RoleCommands, ListingANewDatabase) {
    const Json roles = app.ok("get_roles", {{"token", admin}});
    ASSERT_EQ(roles.size(), 4u);
    std::vector<std::string> names;
    for (const Json& role : roles) {
        names.push_back(role["name"]);
        EXPECT_EQ(role["isSystem"], true);
        // Zero even for Super Admin: the signed-in admin has its rights from the flag on its user
        // row and holds no role.
        EXPECT_EQ(role["userCount"], 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Admin", "Reception", "Super Admin", "Trainer"}));
    EXPECT_EQ(role_named("Reception")["permissionCount"], 54);
    EXPECT_EQ(app.ok("get_permissions", {{"token", admin}}).size(), 105u);
    // An unknown role id gives an empty list, not an error.
    EXPECT_EQ(app.ok("get_role_permissions", {{"token", admin}, {"roleId", "no-such-role"}}), Json::array());
}

TEST_F(RoleCommands, AddingRenamingAndDeleting) {
    // Blanks around the name are cut off before it is stored, as the lookup by "Cashier" shows.
    const std::string cashier = app.ok("add_role", {{"token", admin}, {"name", "  Cashier "}});
    EXPECT_EQ(role_named("Cashier")["id"], cashier);
    EXPECT_EQ(role_named("Cashier")["description"], nullptr);
    EXPECT_EQ(app.error("add_role", {{"token", admin}, {"name", "Cashier"}}), "A role with the same name exists");
    // Names are compared with their case, so "cashier" may stand next to "Cashier".
    app.ok("add_role", {{"token", admin}, {"name", "cashier"}});
    // Three blanks are cut down to nothing and count as a missing name.
    EXPECT_EQ(app.error("add_role", {{"token", admin}, {"name", "   "}}), "The role name is required");

    const std::string copy =
        app.ok("add_role", {{"token", admin}, {"name", "Desk 2"}, {"copyFrom", role_named("Reception")["id"]}});
    // The copy takes over all 54 grants of Reception.
    EXPECT_EQ(role_named("Desk 2")["permissionCount"], 54);

    const std::string admin_role = role_named("Admin")["id"];
    // A built-in role may be saved under the name it already has; that is how its description can
    // be changed.
    app.ok("update_role", {{"token", admin}, {"roleId", admin_role}, {"name", "Admin"}, {"description", "Ours"}});
    EXPECT_EQ(role_named("Admin")["description"], "Ours");
    EXPECT_EQ(app.error("update_role", {{"token", admin}, {"roleId", admin_role}, {"name", "Manager"}}),
              "A built-in role can't be renamed");
    EXPECT_EQ(app.error("update_role", {{"token", admin}, {"roleId", copy}, {"name", "Cashier"}}),
              "A role with the same name exists");
    EXPECT_EQ(app.error("update_role", {{"token", admin}, {"roleId", copy}, {"name", "  "}}),
              "The role name is required");
    // A role's own name is not a duplicate of itself, so saving it unchanged must pass the same
    // check that refused "Cashier".
    app.ok("update_role", {{"token", admin}, {"roleId", copy}, {"name", "Desk 2"}});
    // An unknown id shows up as the database's own message for a missing row.
    EXPECT_EQ(app.error("update_role", {{"token", admin}, {"roleId", "missing"}, {"name", "X"}}),
              "Query returned no rows");

    EXPECT_EQ(app.error("delete_role", {{"token", admin}, {"roleId", role_named("Trainer")["id"]}}),
              "A built-in role can't be deleted");
    EXPECT_EQ(app.error("delete_role", {{"token", admin}, {"roleId", "missing"}}), "Query returned no rows");

    // A role held by two users: both lose it, and its grants go with it.
    for (const char* email : {"a@club.test", "b@club.test"}) {
        app.ok("add_user",
               {{"token", admin},
                {"user", {{"email", email}, {"fullName", "Staff"}, {"password", "secret1"}, {"roleIds", {copy}}}}});
    }
    EXPECT_EQ(role_named("Desk 2")["userCount"], 2);
    // Being in use doesn't stop the deletion, unlike being built in.
    app.ok("delete_role", {{"token", admin}, {"roleId", copy}});
    EXPECT_TRUE(role_named("Desk 2").is_null());
    EXPECT_EQ(table_rows(app, "SELECT COUNT(*) FROM role_permissions WHERE role_id = '" + copy + "'"),
              std::vector<std::string>{"0"});
    // Covers the two staff members, who held only this role, and the admin, who had none to begin
    // with.
    for (const Json& user : app.ok("get_users", {{"token", admin}})) EXPECT_EQ(user["roleIds"].size(), 0u);

    // Six rows for the six commands that succeeded: three roles added, two updated, one deleted.
    // The refused ones left nothing, and add_user falls outside the resource_type filter.
    EXPECT_EQ(table_rows(app,
                         "SELECT action || ' ' || details FROM audit_logs WHERE resource_type = 'roles' "
                         "ORDER BY id"),
              (std::vector<std::string>{"create_role Cashier", "create_role cashier", "create_role Desk 2",
                                        "update_role Admin", "update_role Desk 2", "delete_role Desk 2"}));
}

TEST_F(RoleCommands, ReplacingARolesKeys) {
    const std::string role = app.ok("add_role", {{"token", admin}, {"name", "Floor"}});
    // Even an admin is refused, so the role that must hold everything can't be emptied by mistake.
    EXPECT_EQ(app.error("update_role_permissions",
                        {{"token", admin}, {"roleId", role_named("Super Admin")["id"]}, {"keys", Json::array()}}),
              "The super admin role always has every permission");

    // The repeated key is stored once, and the text without a colon and the unknown key are
    // dropped without an error. The admin gets this far because the test for lacking a permission
    // doesn't stop a super admin.
    app.ok("update_role_permissions", {{"token", admin},
                                       {"roleId", role},
                                       {"keys", {"members:view", "members:view", "no-colon", "spaceships:launch"}}});
    EXPECT_EQ(app.ok("get_role_permissions", {{"token", admin}, {"roleId", role}}), Json::array({"members:view"}));
    // The log counts the keys that were sent, 4, and not the 1 that was stored.
    EXPECT_EQ(table_rows(app, "SELECT details FROM audit_logs WHERE action = 'update_role_permissions'"),
              std::vector<std::string>{"4 permissions"});

    // The list replaces what was there, so an empty one clears the role.
    app.ok("update_role_permissions", {{"token", admin}, {"roleId", role}, {"keys", Json::array()}});
    EXPECT_EQ(app.ok("get_role_permissions", {{"token", admin}, {"roleId", role}}), Json::array());
}

TEST_F(RoleCommands, NobodyGrantsWhatTheyLack) {
    // Needs roles:edit and roles:create to reach the two commands tested here. Of the classes keys
    // it holds only classes:view, so classes:delete is out of its reach.
    const std::string editor =
        testing::sign_in_with_keys(app, admin, {"roles:view", "roles:edit", "roles:create", "classes:view"});
    const std::string role = app.ok("add_role", {{"token", admin}, {"name", "Floor"}});
    app.ok("update_role_permissions", {{"token", admin}, {"roleId", role}, {"keys", {"classes:delete"}}});

    // Refused even though the role held the key already; nothing changes.
    EXPECT_EQ(app.error("update_role_permissions",
                        {{"token", editor}, {"roleId", role}, {"keys", {"classes:view", "classes:delete"}}}),
              "You can't grant a permission you don't have (classes:delete)");
    // The refusal covers the whole list: classes:view, which the editor could have granted, wasn't
    // added either.
    EXPECT_EQ(app.ok("get_role_permissions", {{"token", admin}, {"roleId", role}}), Json::array({"classes:delete"}));
    // Without it the role loses the key.
    app.ok("update_role_permissions", {{"token", editor}, {"roleId", role}, {"keys", {"classes:view"}}});
    EXPECT_EQ(app.ok("get_role_permissions", {{"token", admin}, {"roleId", role}}), Json::array({"classes:view"}));
    // A text without a colon is held by nobody.
    EXPECT_EQ(app.error("update_role_permissions", {{"token", editor}, {"roleId", role}, {"keys", {"classes"}}}),
              "You can't grant a permission you don't have (classes)");

    // A copy is a grant too.
    EXPECT_EQ(app.error("add_role", {{"token", editor}, {"name", "Copy"}, {"copyFrom", role_named("Trainer")["id"]}}),
              "You can't grant a permission you don't have (attendance:view)");
    // The refused copy leaves no empty role behind, so the name is still free for the next call.
    EXPECT_TRUE(role_named("Copy").is_null());
    // The same command passes when the source holds only classes:view, a key the editor has.
    app.ok("add_role", {{"token", editor}, {"name", "Copy"}, {"copyFrom", role}});

    // From here on messages come in Arabic, while the key in brackets stays as it was sent.
    const testing::ScopedLanguage arabic(false);
    EXPECT_EQ(app.error("update_role_permissions", {{"token", editor}, {"roleId", role}, {"keys", {"users:view"}}}),
              "لا يمكنك منح صلاحية لا تملكها (users:view)");
}

}  // namespace
}  // namespace zarvo
