/*
 * Binds the access-control command names to their handlers, gives each the names of its arguments,
 * and then marks which of them only read.
 */
#include "auth/commands.hpp"

#include "auth/activity_log.hpp"
#include "auth/kiosk_lock.hpp"
#include "auth/password_commands.hpp"
#include "auth/role_commands.hpp"
#include "auth/sign_in.hpp"
#include "auth/users.hpp"
#include "commands/command_table.hpp"

namespace zarvo {

// Argument names stand in the order of the handler's parameters after the state: `add_role` takes
// token, name, description, copy_from and lists `copyFrom` last. Swapping two names of the same
// type would still compile.
void register_auth_commands(CommandTable& t) {
    t.add("needs_setup", needs_setup);
    t.add("create_first_admin", create_first_admin, {"req"});
    t.add("login", login, {"req"});
    t.add("check_session", check_session, {"token"});
    t.add("logout", logout, {"token"});

    // Counts as a read below because it changes nothing in the database; the failure count it
    // touches lives in memory.
    t.add("verify_password", verify_password, {"token", "password"});
    t.add("change_my_password", change_my_password, {"token", "oldPassword", "newPassword"});
    // Adds `get_kiosk_lock` as well, which the read list below names, so renaming it there means
    // changing that list too.
    register_kiosk_lock_commands(t);

    // Both answer about the caller's own rights and need nothing beyond a valid session.
    t.add("check_permission", check_permission, {"token", "resource", "action"});
    t.add("get_my_permissions", get_my_permissions, {"token"});

    t.add("get_roles", get_roles, {"token"});
    t.add("add_role", add_role, {"token", "name", "description", "copyFrom"});
    t.add("update_role", update_role, {"token", "roleId", "name", "description"});
    t.add("delete_role", delete_role, {"token", "roleId"});
    t.add("get_permissions", get_permissions, {"token"});
    t.add("get_role_permissions", get_role_permissions, {"token", "roleId"});
    t.add("update_role_permissions", update_role_permissions, {"token", "roleId", "keys"});

    t.add("get_users", get_users, {"token"});
    t.add("add_user", add_user, {"token", "user"});
    t.add("update_user", update_user, {"token", "userId", "user"});
    t.add("delete_user", delete_user, {"token", "userId"});

    t.add("get_audit_logs", get_audit_logs, {"token", "limit"});
    t.add("get_staff_list", get_staff_list, {"token"});

    // The sign-in commands and needs_setup take the writer's lock themselves.
    t.mark_reads({"check_session", "verify_password", "get_kiosk_lock", "check_permission", "get_my_permissions",
                  "get_roles", "get_permissions", "get_role_permissions", "get_users", "get_audit_logs",
                  "get_staff_list"});
}

}  // namespace zarvo
