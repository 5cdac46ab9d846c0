// The signed-in user's own password: confirming it and changing it.
#pragma once

#include <string>

#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

Result<bool> verify_password(AppState& state, const std::string& token, const std::string& password);
Result<void> change_my_password(AppState& state, const std::string& token, const std::string& old_password,
                                const std::string& new_password);

}  // namespace zarvo
