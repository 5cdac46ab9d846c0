// Signing in as staff for tests of any area, without paying for a bcrypt hash each time.
#pragma once

#include <string>
#include <vector>

#include "support/test_app.hpp"

namespace zarvo::testing {

// Every account made by these helpers signs in with this password.
inline constexpr const char* test_password = "club-pass-2024";
inline constexpr const char* test_admin_email = "manager@club.test";

// Creates a manager (an active super admin; the first one signs in as test_admin_email)
// and returns a session token.
std::string sign_in_admin(TestApp& app);

// Creates a role holding exactly `keys` and a user holding only that role, with the
// given gender scope ("all", "male" or "female"), and returns the user's session token.
std::string sign_in_with_keys(TestApp& app, const std::string& admin_token, std::vector<std::string> keys,
                              std::string gender_scope = "all");

// The user id behind a token made by the helpers above.
std::string user_id_of(TestApp& app, const std::string& token);

}  // namespace zarvo::testing
