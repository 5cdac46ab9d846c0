// Staff accounts: the user records, their roles, and the user commands.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// What the page sends both to create and to change an account. The two commands read a missing
// optional differently, so check add_user and update_user together when changing a field.
struct UserInput {
    std::string email;
    std::string full_name;
    std::optional<std::string> phone;
    // Plain text, hashed before storing. Missing or empty keeps the current password on update.
    std::optional<std::string> password;
    // The complete set the user should end up with, not a list of additions.
    std::vector<std::string> role_ids;
    bool is_super_admin = false;
    // False on update ends the user's sessions.
    bool active = true;
    // When missing, a scoped caller's own scope is used on create, and the stored one stays on
    // update.
    std::optional<std::string> gender_scope;

    static constexpr auto json_form() {
        return record_form(
            "UserInput", field("email", &UserInput::email), field("fullName", &UserInput::full_name),
            field("phone", &UserInput::phone), field("password", &UserInput::password),
            field("roleIds", &UserInput::role_ids), field_or_default("isSuperAdmin", &UserInput::is_super_admin),
            field_or_default("active", &UserInput::active), field_or_default("genderScope", &UserInput::gender_scope));
    }
};

struct UserRow {
    std::string id;
    std::string email;
    std::string full_name;
    std::optional<std::string> phone;
    // Names, index for index with role_ids.
    std::vector<std::string> roles;
    std::vector<std::string> role_ids;
    bool is_super_admin = false;
    bool active = false;
    // Empty when the column is NULL.
    std::optional<std::int64_t> last_login;
    std::int64_t created_at = 0;
    std::string gender_scope;

    static constexpr auto json_form() {
        return record_form("UserRow", field("id", &UserRow::id), field("email", &UserRow::email),
                           field("fullName", &UserRow::full_name), field("phone", &UserRow::phone),
                           field("roles", &UserRow::roles), field("roleIds", &UserRow::role_ids),
                           field("isSuperAdmin", &UserRow::is_super_admin), field("active", &UserRow::active),
                           field("lastLogin", &UserRow::last_login), field("createdAt", &UserRow::created_at),
                           field("genderScope", &UserRow::gender_scope));
    }
};

// Filled by position as {id, name}; both are strings, so swapping the fields would still compile
// and exchange the values.
struct RoleRef {
    std::string id;
    std::string name;
};

// The user's roles ordered by name. Throws DbError.
std::vector<RoleRef> load_user_roles(const Database& db, const std::string& user_id);

Result<std::vector<UserRow>> get_users(AppState& state, const std::string& token);
// Returns the new user's id.
Result<std::string> add_user(AppState& state, const std::string& token, const UserInput& user);
Result<void> update_user(AppState& state, const std::string& token, const std::string& user_id, const UserInput& user);
Result<void> delete_user(AppState& state, const std::string& token, const std::string& user_id);

}  // namespace zarvo
