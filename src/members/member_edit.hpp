// Changing an existing member: the member form in edit mode, blocking, the session pack, deletion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// The largest number of sessions one adjustment may add or take away.
inline constexpr std::int64_t max_session_adjustment = 1'000'000;

Result<void> update_member(AppState& state, const std::string& token, const Member& member,
                           const std::optional<std::string>& payment_method);
Result<void> set_member_block(AppState& state, const std::string& token, const std::string& member_id, bool blocked,
                              const std::optional<std::string>& reason);
Result<void> adjust_sessions(AppState& state, const std::string& token, const std::string& member_id,
                             std::int64_t delta);
Result<void> delete_member(AppState& state, const std::string& token, const std::string& id);

}  // namespace zarvo
