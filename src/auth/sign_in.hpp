// Entering and leaving the system: first run, sign-in, session check and sign-out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct LoginRequest {
    std::string email;
    std::string password;

    static constexpr auto json_form() {
        return record_form("LoginRequest", field("email", &LoginRequest::email),
                           field("password", &LoginRequest::password));
    }
};

struct SetupRequest {
    std::string full_name;
    std::string email;
    std::string password;

    static constexpr auto json_form() {
        return record_form("SetupRequest", field("fullName", &SetupRequest::full_name),
                           field("email", &SetupRequest::email), field("password", &SetupRequest::password));
    }
};

struct UserProfile {
    std::string id;
    std::string email;
    std::string full_name;
    std::vector<std::string> roles;
    bool is_super_admin = false;
    std::string gender_scope;

    static constexpr auto json_form() {
        return record_form("UserProfile", field("id", &UserProfile::id), field("email", &UserProfile::email),
                           field("fullName", &UserProfile::full_name), field("roles", &UserProfile::roles),
                           field("isSuperAdmin", &UserProfile::is_super_admin),
                           field("genderScope", &UserProfile::gender_scope));
    }
};

struct LoginResponse {
    std::string token;
    UserProfile user;
    std::vector<std::string> permissions;  // sorted; ["all:all"] for a super admin
    bool default_password = false;

    static constexpr auto json_form() {
        return record_form("LoginResponse", field("token", &LoginResponse::token), field("user", &LoginResponse::user),
                           field("permissions", &LoginResponse::permissions),
                           field("defaultPassword", &LoginResponse::default_password));
    }
};

// The token, profile and keys of a signed-in user. The caller holds the database lock.
// Throws DbError ("Query returned no rows" when the user is gone).
LoginResponse load_login_response(const Database& db, const std::string& token, const std::string& user_id);

// Opens a new session for the user and answers as a sign-in does. The caller holds the
// database lock. Throws DbError.
LoginResponse start_session(Database& db, const std::string& user_id);

Result<bool> needs_setup(AppState& state);
Result<LoginResponse> create_first_admin(AppState& state, const SetupRequest& req);
Result<LoginResponse> login(AppState& state, const LoginRequest& req);
Result<LoginResponse> check_session(AppState& state, const std::string& token);
Result<void> logout(AppState& state, const std::string& token);

}  // namespace zarvo
