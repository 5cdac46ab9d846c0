// Roles and the permission keys each holds, and the caller's own keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// Declares the row types and entry points for listing roles, changing them and reading
// permissions. Each function takes the shared AppState and the caller's session token and returns
// a Result, so a refusal comes back as a value to test before use. The two row types are plain
// values that own their strings, and their json_form() tables describe how they look as JSON.
struct RoleRow {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::int64_t created_at = 0;
    std::int64_t user_count = 0;
    std::int64_t permission_count = 0;
    bool is_system = false;

    // Pairs each member with its JSON key, created_at with "createdAt" for instance. The key
    // strings are what a client reads: changing one changes the wire format, while renaming a
    // member does not.
    static constexpr auto json_form() {
        return record_form("RoleRow", field("id", &RoleRow::id), field("name", &RoleRow::name),
                           field("description", &RoleRow::description), field("createdAt", &RoleRow::created_at),
                           field("userCount", &RoleRow::user_count),
                           field("permissionCount", &RoleRow::permission_count),
                           field("isSystem", &RoleRow::is_system));
    }
};

struct PermissionRow {
    std::string id;
    std::string resource;
    std::string action;

    static constexpr auto json_form() {
        return record_form("PermissionRow", field("id", &PermissionRow::id),
                           field("resource", &PermissionRow::resource), field("action", &PermissionRow::action));
    }
};

// An error and false are two different answers, so test the Result before reading the bool inside
// it.
Result<bool> check_permission(AppState& state, const std::string& token, const std::string& resource,
                              const std::string& action);
Result<std::vector<std::string>> get_my_permissions(AppState& state, const std::string& token);

Result<std::vector<RoleRow>> get_roles(AppState& state, const std::string& token);
// description and copy_from have the same type, so swapping them compiles without complaint; keep
// the order.
Result<std::string> add_role(AppState& state, const std::string& token, const std::string& name,
                             const std::optional<std::string>& description,
                             const std::optional<std::string>& copy_from);
Result<void> update_role(AppState& state, const std::string& token, const std::string& role_id, const std::string& name,
                         const std::optional<std::string>& description);
Result<void> delete_role(AppState& state, const std::string& token, const std::string& role_id);
Result<std::vector<PermissionRow>> get_permissions(AppState& state, const std::string& token);
Result<std::vector<std::string>> get_role_permissions(AppState& state, const std::string& token,
                                                      const std::string& role_id);
Result<void> update_role_permissions(AppState& state, const std::string& token, const std::string& role_id,
                                     const std::vector<std::string>& keys);

}  // namespace zarvo
