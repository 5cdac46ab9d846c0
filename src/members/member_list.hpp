// The whole member list the screens keep in memory, with each member's visit figures.
#pragma once

#include <string>
#include <vector>

#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

Result<JsonArrayText> get_members(AppState& state, const std::string& token);

}  // namespace zarvo
