/*
 * Builds the set of permission keys the application knows, answers which keys a role or session
 * holds, and writes roles, permissions and grants into the database at start-up. The constant
 * tables feed permission_vocabulary() and default_role_permissions(), and the seed copies from
 * those into the roles, permissions and role_permissions tables. The seed can run again on a
 * filled database: its inserts ignore rows already there, and flags in settings mark the default
 * grants as done. A key has the form resource:action, in C++ and in SQL alike.
 */
#include "auth/roles.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <unordered_set>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// Holds views of string literals, which live as long as the program; a row must not be filled from
// a temporary string.
struct ResourceActions {
    std::string_view resource;
    std::initializer_list<std::string_view> actions;
};

// The front-end's page registry mirrors this table: a rename here is a rename there.
const std::initializer_list<ResourceActions> resource_table = {
    {"dashboard", {"view"}},
    {"members", {"view", "create", "edit", "delete"}},
    {"leads", {"view", "create", "edit", "delete"}},
    {"lockers", {"view", "create", "delete"}},
    {"classes", {"view", "create", "edit", "delete"}},
    {"challenges", {"view", "create"}},
    {"progress", {"view", "create", "delete"}},
    {"checkin", {"view", "create"}},
    {"daypass", {"view", "create", "delete"}},
    {"attendance", {"view", "delete"}},
    {"messages", {"view", "create", "edit", "delete"}},
    {"pos", {"view", "create"}},
    {"sales", {"view", "refund"}},
    {"inventory", {"view", "create", "edit", "delete"}},
    {"packages", {"view", "create", "edit", "delete"}},
    {"offers", {"view", "create", "edit", "delete"}},
    {"trainers", {"view", "create", "edit", "delete"}},
    {"workouts", {"view", "create", "edit", "delete"}},
    {"booking", {"view", "create", "edit", "delete"}},
    {"cashbox", {"view", "create", "view_all"}},
    {"expenses", {"view", "create", "delete"}},
    {"reports", {"view", "export"}},
    {"qr", {"view", "create", "delete"}},
    {"settings", {"view", "edit"}},
    {"users", {"view", "create", "edit", "delete"}},
    {"roles", {"view", "create", "edit", "delete"}},
    {"audit", {"view"}},
};

// Each key must also exist in the vocabulary, because grant_key_to_role() silently grants nothing
// for an unknown one. A new database gives Reception more than this list: later_grants adds the
// daypass keys and widget:leaderboard.
const std::initializer_list<std::string_view> reception_defaults = {
    "dashboard:view",
    "members:view",
    "members:create",
    "members:edit",
    "leads:view",
    "leads:create",
    "leads:edit",
    "lockers:view",
    "lockers:create",
    "classes:view",
    "classes:create",
    "classes:edit",
    "challenges:view",
    "progress:view",
    "progress:create",
    "checkin:view",
    "checkin:create",
    "attendance:view",
    "messages:view",
    "messages:create",
    "pos:view",
    "pos:create",
    "sales:view",
    "inventory:view",
    "packages:view",
    "offers:view",
    "trainers:view",
    "booking:view",
    "booking:create",
    "booking:edit",
    "cashbox:view",
    "cashbox:create",
    "expenses:view",
    "expenses:create",
    "qr:view",
    "widget:kpi_members",
    "widget:kpi_checkins",
    "widget:kpi_new_members",
    "widget:kpi_expiring",
    "widget:kpi_revenue_today",
    "widget:kpi_pos_today",
    "widget:chart_checkins",
    "widget:heatmap_peak",
    "widget:list_expiring",
    "widget:list_at_risk",
    "widget:list_debts",
    "widget:list_birthdays",
    "widget:list_recent_checkins",
    "widget:list_low_stock",
    "widget:churn_radar",
    "widget:crowd_meter",
};

// On a new database later_grants adds to these as well: widget:leaderboard, classes:view,
// classes:edit, challenges:view and widget:crowd_meter.
const std::initializer_list<std::string_view> trainer_defaults = {
    "dashboard:view",
    "members:view",
    "progress:view",
    "progress:create",
    "progress:delete",
    "checkin:view",
    "checkin:create",
    "attendance:view",
    "messages:view",
    "messages:create",
    "trainers:view",
    "workouts:view",
    "workouts:create",
    "workouts:edit",
    "workouts:delete",
    "booking:view",
    "booking:create",
    "booking:edit",
    "widget:kpi_checkins",
    "widget:kpi_members",
    "widget:chart_checkins",
    "widget:heatmap_peak",
    "widget:list_at_risk",
    "widget:list_birthdays",
    "widget:list_recent_checkins",
};

// Grants that arrived with later versions, given once each to the built-in roles.
struct VersionGrant {
    // Compared with roles.name in SQL; when no stored role has this name, the grant adds no rows
    // and raises no error.
    std::string_view role;
    std::initializer_list<std::string_view> keys;
};

struct VersionGrants {
    // The settings key that marks this version as applied.
    std::string_view flag;
    std::initializer_list<VersionGrant> grants;
};

// An entry whose flag is already stored is skipped as a whole, so a key added to it never reaches
// that database. New grants for existing installations need a new entry with a new flag.
const std::initializer_list<VersionGrants> later_grants = {
    {"rbac_defaults_v3",
     {
         {"Admin", {"progress:view", "progress:create", "progress:delete", "widget:leaderboard"}},
         {"Reception", {"progress:view", "progress:create", "widget:leaderboard"}},
         {"Trainer", {"progress:view", "progress:create", "progress:delete", "widget:leaderboard"}},
     }},
    {"rbac_defaults_v4",
     {
         {"Admin", {"leads:view", "leads:create", "leads:edit", "leads:delete", "widget:churn_radar"}},
         {"Reception", {"leads:view", "leads:create", "leads:edit", "widget:churn_radar"}},
     }},
    {"rbac_defaults_v5",
     {
         {"Admin",
          {"lockers:view", "lockers:create", "lockers:delete", "classes:view", "classes:create", "classes:edit",
           "classes:delete", "challenges:view", "challenges:create", "widget:crowd_meter"}},
         {"Reception",
          {"lockers:view", "lockers:create", "classes:view", "classes:create", "classes:edit", "challenges:view",
           "widget:crowd_meter"}},
         {"Trainer", {"classes:view", "classes:edit", "challenges:view", "widget:crowd_meter"}},
     }},
    {"rbac_defaults_v6",
     {
         {"Admin", {"daypass:view", "daypass:create", "daypass:delete"}},
         {"Reception", {"daypass:view", "daypass:create"}},
     }},
};

// Resources of older versions whose grants carry over to their successors.
const std::initializer_list<std::pair<std::string_view, std::string_view>> resource_renames = {
    {"store", "pos"}, {"subscriptions", "packages"}, {"payments", "sales"}, {"permissions", "roles"}};

// Needs the role and the permission to be stored already: the INSERT selects from both tables, and
// a missing one yields no row instead of an error.
void grant_key_to_role(Database& db, std::string_view role_name, std::string_view key) {
    const auto colon = key.find(':');
    // For "widget:kpi_debts" the colon is at 6, giving "widget" and "kpi_debts". A key without a
    // colon is taken as a resource with the action "view".
    const std::string_view resource = colon == std::string_view::npos ? key : key.substr(0, colon);
    const std::string_view action = colon == std::string_view::npos ? std::string_view("view") : key.substr(colon + 1);
    db.execute(
        "INSERT OR IGNORE INTO role_permissions (role_id, permission_id)\n"
        "         SELECT r.id, p.id FROM roles r, permissions p\n"
        "         WHERE r.name = ?1 AND p.resource = ?2 AND p.action = ?3",
        role_name, resource, action);
}

// Only the row's existence counts: a flag stored with the value "0" is present too.
bool flag_present(const Database& db, std::string_view flag) {
    // A flag that cannot be read counts as absent: the version then runs again, harmlessly.
    return query_i64(db, "SELECT COUNT(*) FROM settings WHERE key = ?1", flag) > 0;
}

}  // namespace

namespace {
// Declared ahead so that seed_roles_and_permissions() can call it; the definition stands further
// down, in the same unnamed namespace.
void seed_rbac_steps(Database& db);
}  // namespace

bool is_builtin_role(std::string_view name) {
    return std::any_of(builtin_roles.begin(), builtin_roles.end(),
                       [&](const BuiltinRole& role) { return role.name == name; });
}

// Must give the same text as the SQL that joins resource, ':' and action, since session permission
// sets are filled from that SQL and searched with keys in this form.
std::string permission_key(std::string_view resource, std::string_view action) {
    std::string key;
    key.reserve(resource.size() + 1 + action.size());
    key.append(resource).append(":").append(action);
    return key;
}

std::vector<PermissionPairText> permission_vocabulary() {
    std::vector<PermissionPairText> pairs;
    // 82 resource pairs plus 23 widgets. This is only a capacity hint; the vector still grows if
    // the tables do.
    pairs.reserve(105);
    for (const auto& row : resource_table) {
        for (std::string_view action : row.actions) pairs.emplace_back(row.resource, action);
    }
    // Widgets are stored as actions of one resource named "widget", so they pass through the same
    // grants and checks as any other pair.
    for (std::string_view widget : dashboard_widgets) pairs.emplace_back("widget", widget);
    return pairs;
}

std::vector<std::string> default_role_permissions(std::string_view role_name) {
    std::vector<std::string> keys;
    // Admin is derived from the vocabulary: 105 keys less the two excluded below leaves 103. A
    // pair added to the vocabulary therefore joins these defaults by itself, but a database
    // already past its first seed needs a later_grants entry to receive it.
    if (role_name == "Admin") {
        for (const auto& [resource, action] : permission_vocabulary()) {
            std::string key = permission_key(resource, action);
            if (key != "roles:delete" && key != "users:delete") keys.push_back(std::move(key));
        }
    } else if (role_name == "Reception") {
        keys.assign(reception_defaults.begin(), reception_defaults.end());
    } else if (role_name == "Trainer") {
        keys.assign(trainer_defaults.begin(), trainer_defaults.end());
    }
    return keys;
}

std::vector<std::string> allowed_widgets(const SessionContext& session, const std::vector<std::string>& widgets) {
    std::vector<std::string> allowed;
    for (const std::string& widget : widgets) {
        // A super admin passes for any name, even one that is not in dashboard_widgets.
        if (has_permission(session, "widget", widget)) allowed.push_back(widget);
    }
    return allowed;
}

// An unknown role id gives an empty list, just like a role without grants, so a caller that must
// tell them apart has to look the role up.
std::vector<std::string> role_permission_keys(const Database& db, std::string_view role_id) {
    Statement statement = db.prepare(
        "SELECT p.resource || ':' || p.action FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id\n"
        "         WHERE rp.role_id = ?1 ORDER BY p.resource, p.action");
    statement.bind_all(role_id);
    std::vector<std::string> keys;
    while (statement.step()) keys.push_back(statement.text(0));
    return keys;
}

std::optional<std::string> first_key_not_held(const SessionContext& session, const std::vector<std::string>& keys) {
    // This test has to come first: require_session() leaves the permission set of a super admin
    // empty, so the loop would refuse the first key.
    if (session.is_super_admin) return std::nullopt;
    for (const std::string& key : keys) {
        if (!session.permissions.count(key)) return key;
    }
    return std::nullopt;
}

std::string grant_refusal_text(std::string_view key) {
    const std::string named = "(" + std::string(key) + ")";
    return pick_text("لا يمكنك منح صلاحية لا تملكها " + named, "You can't grant a permission you don't have " + named);
}

void seed_roles_and_permissions(Database& db) {
    // Several hundred small writes: one transaction makes them one disk sync instead of
    // hundreds, and a failed seed leaves nothing half-done for the next start to repeat.
    std::optional<Transaction> transaction;
    // SQLite does not allow a BEGIN inside an open transaction. When the caller already has one,
    // the seed joins it and the caller decides whether it is committed.
    if (!db.in_transaction()) transaction.emplace(db);
    seed_rbac_steps(db);
    if (transaction) transaction->commit();
}

namespace {

// The order of the steps matters: roles and permissions must exist before grants can refer to
// them, renamed grants are copied before their old permissions are deleted, and the first-time
// defaults come before the later grants.
void seed_rbac_steps(Database& db) {
    const std::int64_t seeded_at = now_ms();

    for (const BuiltinRole& role : builtin_roles) {
        // new_id() differs on each run, so what makes a repeat ignorable is a uniqueness rule on
        // the name, not the id. A role that is kept also keeps its stored description, in the
        // language of the run that created it.
        db.execute("INSERT OR IGNORE INTO roles (id, name, description, created_at) VALUES (?1, ?2, ?3, ?4)", new_id(),
                   role.name, ui_english ? role.description_en : role.description_ar, seeded_at);
    }

    const auto vocabulary = permission_vocabulary();
    for (const auto& [resource, action] : vocabulary) {
        db.execute("INSERT OR IGNORE INTO permissions (id, resource, action) VALUES (?1, ?2, ?3)", new_id(), resource,
                   action);
    }

    // A role holding store:view gains pos:view here. An old action with no counterpart, such as
    // store:delete, matches no new permission and is lost when the stale rows go. This must
    // therefore run before that cleanup.
    for (const auto& [old_resource, new_resource] : resource_renames) {
        db.execute(
            "INSERT OR IGNORE INTO role_permissions (role_id, permission_id)\n"
            "         SELECT rp.role_id, np.id\n"
            "         FROM role_permissions rp\n"
            "         JOIN permissions op ON op.id = rp.permission_id\n"
            "         JOIN permissions np ON np.resource = ?2 AND np.action = op.action\n"
            "         WHERE op.resource = ?1",
            old_resource, new_resource);
    }

    std::unordered_set<std::string> known_keys;
    for (const auto& [resource, action] : vocabulary) known_keys.insert(permission_key(resource, action));
    // Ids are gathered first and deleted after the SELECT is closed, so the table does not change
    // under an open read.
    std::vector<std::string> stale_ids;
    {
        Statement rows = db.prepare("SELECT id, resource, action FROM permissions");
        while (rows.step()) {
            // 3 is SQLITE_TEXT. A row with any other type in these columns is passed over, and so
            // is never deleted as stale.
            if (rows.column_type(0) != 3 || rows.column_type(1) != 3 || rows.column_type(2) != 3) continue;
            if (!known_keys.count(permission_key(rows.text(1), rows.text(2)))) stale_ids.push_back(rows.text(0));
        }
    }
    for (const std::string& id : stale_ids) {
        // Grants go before the permission they refer to, so none is left pointing at a missing
        // row.
        db.execute("DELETE FROM role_permissions WHERE permission_id = ?1", id);
        db.execute("DELETE FROM permissions WHERE id = ?1", id);
    }

    // Has no flag, so it repeats with each seed: new vocabulary reaches the Super Admin role at
    // once, and a grant taken from it comes back.
    db.execute(
        "INSERT OR IGNORE INTO role_permissions (role_id, permission_id)\n"
        "         SELECT r.id, p.id FROM roles r, permissions p WHERE r.name = ?1",
        super_admin_role_name);

    // Has to run before later_grants: on a new database those would give the roles keys first,
    // held would no longer be 0, and the defaults would be skipped.
    if (!flag_present(db, "rbac_defaults_v2")) {
        // Only a role that holds nothing yet gets the first-time defaults: an edited role keeps its edits.
        for (std::string_view role : {"Admin", "Reception", "Trainer"}) {
            const std::int64_t held = query_i64(
                db, "SELECT COUNT(*) FROM role_permissions rp JOIN roles r ON r.id = rp.role_id WHERE r.name = ?1",
                role);
            if (held != 0) continue;
            for (const std::string& key : default_role_permissions(role)) grant_key_to_role(db, role, key);
        }
        // Set even when all three roles were skipped, so a role emptied by hand later is not
        // filled again.
        set_setting(db, "rbac_defaults_v2", "1");
    }

    for (const VersionGrants& version : later_grants) {
        if (flag_present(db, version.flag)) continue;
        for (const VersionGrant& grant : version.grants) {
            // Unlike the first-time defaults, these go to the role even if it has been edited.
            for (std::string_view key : grant.keys) grant_key_to_role(db, grant.role, key);
        }
        // Written after the grants, so an error thrown by one of them leaves the version unmarked.
        set_setting(db, version.flag, "1");
    }
}

}  // namespace

}  // namespace zarvo
