/*
 * Serves the roles screen: listing, adding, editing and deleting roles, and setting which
 * permissions each one grants. The commands share one path: take the session, check the caller's
 * right, check the input, then read or write through the session's database. Changes spanning
 * several tables run in a transaction, and the audit entry is written after the change has gone
 * through. Two rules run through the writes: built-in roles keep their name and cannot be deleted,
 * and nobody can grant a key they do not hold.
 */
#include "auth/role_commands.hpp"

#include "auth/roles.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// The roles screen is also read by whoever manages users, to pick their roles.
std::optional<Error> may_read_roles(const SessionContext& session) {
    // Either of the two is enough.
    return require_any_permission(session, {{"roles", "view"}, {"users", "view"}});
}

std::string role_name_required_text() { return pick_text("اسم الدور مطلوب", "The role name is required"); }
std::string duplicate_role_text() { return pick_text("يوجد دور بنفس الاسم", "A role with the same name exists"); }

// The callers use the name to recognise a built-in role, because that is told by name and not by
// id.
std::string read_role_name(const Database& db, const std::string& role_id) {
    Statement statement = db.prepare("SELECT name FROM roles WHERE id = ?1");
    statement.bind_all(role_id);
    statement.expect_row();
    return statement.text(0);
}

}  // namespace

// A missing permission is a successful answer of false; an error means the session itself was not
// accepted.
Result<bool> check_permission(AppState& state, const std::string& token, const std::string& resource,
                              const std::string& action) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return has_permission(*session, resource, action);
}

Result<std::vector<std::string>> get_my_permissions(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // A super admin gets this single key in place of a list, so whoever reads the answer must take
    // "all:all" as every permission.
    if (session->is_super_admin) return std::vector<std::string>{"all:all"};
    return std::vector<std::string>(session->permissions.begin(), session->permissions.end());
}

Result<std::vector<RoleRow>> get_roles(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = may_read_roles(*session)) return *denied;

    // The counts are sub-selects, so a role without users or permissions is still listed, with 0.
    // Joining both tables would multiply them: 3 users and 10 permissions would count as 30. The
    // name settles the order of roles created in the same millisecond.
    Statement statement = session->database().prepare(
        "SELECT r.id, r.name, r.description, r.created_at,\n"
        "         (SELECT COUNT(*) FROM user_roles ur WHERE ur.role_id = r.id),\n"
        "         (SELECT COUNT(*) FROM role_permissions rp WHERE rp.role_id = r.id)\n"
        "         FROM roles r ORDER BY r.created_at ASC, r.name ASC");
    std::vector<RoleRow> roles;
    while (statement.step()) {
        RoleRow row;
        row.id = statement.text(0);
        row.name = statement.text(1);
        row.description = statement.optional_text(2);
        row.created_at = statement.int64(3);
        row.user_count = statement.int64(4);
        row.permission_count = statement.int64(5);
        // Worked out from the name on each read, not stored, which is why `update_role` must not
        // let a built-in role be renamed.
        row.is_system = is_builtin_role(row.name);
        roles.push_back(std::move(row));
    }
    return roles;
}

// Creates a role, empty or with the permissions of another one, and returns its id.
Result<std::string> add_role(AppState& state, const std::string& token, const std::string& name,
                             const std::optional<std::string>& description,
                             const std::optional<std::string>& copy_from) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "roles", "create")) return *denied;
    Database& db = session->database();

    // The trimmed name is the one checked, stored and audited: "  Coach " becomes "Coach", and a
    // name of blanks alone is refused as empty.
    const std::string role_name = trim_copy(name);
    if (role_name.empty()) return fail(role_name_required_text());
    if (query_i64(db, "SELECT COUNT(*) FROM roles WHERE name = ?1", role_name) >= 1) return fail(duplicate_role_text());

    // An absent and an empty `copy_from` mean the same: the role starts with no permissions.
    const bool copies = copy_from && !copy_from->empty();
    std::vector<std::string> copied_keys;
    if (copies) copied_keys = role_permission_keys(db, *copy_from);
    // A copy is a grant like any other: it may not carry keys the caller lacks.
    if (auto missing = first_key_not_held(*session, copied_keys)) return fail(grant_refusal_text(*missing));

    const std::string role_id = new_id();
    // The role and its copied permissions are committed together, so no half-filled copy is left
    // if the second insert fails.
    Transaction transaction(db);
    db.execute("INSERT INTO roles (id, name, description, created_at) VALUES (?1, ?2, ?3, ?4)", role_id, role_name,
               description, now_ms());
    if (copies) {
        // Copies the rows by permission id; the keys read above served only for the check.
        db.execute(
            "INSERT OR IGNORE INTO role_permissions (role_id, permission_id)\n"
            "         SELECT ?1, permission_id FROM role_permissions WHERE role_id = ?2",
            role_id, *copy_from);
    }
    transaction.commit();
    write_audit(db, session->user_id, "create_role", "roles", role_id, role_name);
    return role_id;
}

// Sets name and description together. The description is overwritten even when the caller leaves
// it out, so a caller changing only the name must send the old description along.
Result<void> update_role(AppState& state, const std::string& token, const std::string& role_id, const std::string& name,
                         const std::optional<std::string>& description) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "roles", "edit")) return *denied;
    Database& db = session->database();

    const std::string current_name = read_role_name(db, role_id);
    const std::string new_name = trim_copy(name);
    if (new_name.empty()) return fail(role_name_required_text());
    // An unchanged name passes, so the description of a built-in role can still be edited. The
    // comparison uses the trimmed name, so blanks around it do not count as a renaming.
    if (is_builtin_role(current_name) && new_name != current_name) {
        return fail(pick_text("لا يمكن تغيير اسم دور أساسي في النظام", "A built-in role can't be renamed"));
    }
    // Leaves the role itself out of the count; otherwise saving it under its present name would be
    // refused as a duplicate.
    if (query_i64(db, "SELECT COUNT(*) FROM roles WHERE name = ?1 AND id != ?2", new_name, role_id) >= 1) {
        return fail(duplicate_role_text());
    }
    db.execute("UPDATE roles SET name = ?1, description = ?2 WHERE id = ?3", new_name, description, role_id);
    write_audit(db, session->user_id, "update_role", "roles", role_id, new_name);
    return done;
}

Result<void> delete_role(AppState& state, const std::string& token, const std::string& role_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "roles", "delete")) return *denied;
    Database& db = session->database();

    // Read before anything is deleted: the built-in check needs the name now, and the audit entry
    // needs it once the row is gone.
    const std::string role_name = read_role_name(db, role_id);
    if (is_builtin_role(role_name)) {
        return fail(pick_text("لا يمكن حذف دور أساسي في النظام", "A built-in role can't be deleted"));
    }
    // The rows pointing at the role go first, so at no step does one refer to a role that no
    // longer exists. Users who had the role stay and lose only what it gave them.
    Transaction transaction(db);
    db.execute("DELETE FROM user_roles WHERE role_id = ?1", role_id);
    db.execute("DELETE FROM role_permissions WHERE role_id = ?1", role_id);
    db.execute("DELETE FROM roles WHERE id = ?1", role_id);
    transaction.commit();
    write_audit(db, session->user_id, "delete_role", "roles", role_id, role_name);
    return done;
}

Result<std::vector<PermissionRow>> get_permissions(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = may_read_roles(*session)) return *denied;

    // Ordered by resource first, so the actions of one resource stand together in the list.
    Statement statement =
        session->database().prepare("SELECT id, resource, action FROM permissions ORDER BY resource, action");
    std::vector<PermissionRow> rows;
    while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
    return rows;
}

Result<std::vector<std::string>> get_role_permissions(AppState& state, const std::string& token,
                                                      const std::string& role_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = may_read_roles(*session)) return *denied;

    // Builds the "resource:action" form that `update_role_permissions` splits again, so the two
    // must keep the same separator. A role id that matches nothing gives an empty list, not an
    // error, and the order of the keys is not fixed.
    Statement statement = session->database().prepare(
        "SELECT p.resource || ':' || p.action FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id\n"
        "         WHERE rp.role_id = ?1");
    statement.bind_all(role_id);
    std::vector<std::string> keys;
    while (statement.step()) keys.push_back(statement.text(0));
    return keys;
}

// `keys` is the complete new set, not a list of changes: a key left out is taken away, and an
// empty list leaves the role with no permissions.
Result<void> update_role_permissions(AppState& state, const std::string& token, const std::string& role_id,
                                     const std::vector<std::string>& keys) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "roles", "edit")) return *denied;
    Database& db = session->database();

    // Stands before any change, so the stored rows of this role cannot be altered from here, not
    // even by a super admin.
    if (read_role_name(db, role_id) == super_admin_role_name) {
        return fail(
            pick_text("دور المدير العام يملك كل الصلاحيات دائمًا", "The super admin role always has every permission"));
    }
    // Checked before the old rows are deleted, so a refusal leaves the role exactly as it was.
    if (auto missing = first_key_not_held(*session, keys)) return fail(grant_refusal_text(*missing));

    Transaction transaction(db);
    // Deleting and inserting share the transaction; without it, a failure midway would leave the
    // role stripped of its permissions.
    db.execute("DELETE FROM role_permissions WHERE role_id = ?1", role_id);
    for (const std::string& key : keys) {
        // Splits at the first colon: "members:view" has it at 7, giving the resource "members" and
        // the action "view". A key without a colon is passed over and the rest still go in.
        const auto colon = key.find(':');
        if (colon == std::string::npos) continue;
        // A key outside the vocabulary names no stored permission and grants nothing.
        db.execute(
            "INSERT OR IGNORE INTO role_permissions (role_id, permission_id)\n"
            "         SELECT ?1, id FROM permissions WHERE resource = ?2 AND action = ?3",
            role_id, key.substr(0, colon), key.substr(colon + 1));
    }
    transaction.commit();

    // Counts the keys as they were sent, not the rows stored.
    const std::string count = std::to_string(keys.size());
    write_audit(db, session->user_id, "update_role_permissions", "roles", role_id,
                pick_text(count + " صلاحية", count + " permissions"));
    return done;
}

}  // namespace zarvo
