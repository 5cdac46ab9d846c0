// Registering a new member: the member, the first subscription period, the money received
// and the card code, written together.
#pragma once

#include <optional>
#include <string>

#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

Result<std::optional<ReferralReward>> add_member(AppState& state, const std::string& token, const Member& member,
                                                 const std::optional<std::string>& payment_method,
                                                 const std::optional<std::string>& referred_by,
                                                 const std::optional<std::string>& lead_id,
                                                 const std::optional<std::string>& gift_code);

}  // namespace zarvo
