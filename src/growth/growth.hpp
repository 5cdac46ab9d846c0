// What the growth area (visit streaks and badges, the churn radar, sales leads, referrals)
// offers the rest of the back end, and the registration of its commands by file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/checkin.hpp"
#include "members/members.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;
class Database;

void register_achievement_commands(CommandTable& t);
void register_churn_commands(CommandTable& t);
void register_lead_commands(CommandTable& t);
void register_referral_commands(CommandTable& t);

// ---- Visit streaks and badges (achievements.cpp) ----
// The streak of the member's weeks and the badges this very visit earned; `counted` says the
// visit was recorded (false for a duplicate inside the cool-down). Never fails.
struct CheckinBadges {
    std::int64_t streak_weeks = 0;
    std::vector<NewBadge> new_badges;
};
CheckinBadges checkin_achievements(const Database& db, std::string_view member_id, bool counted) noexcept;
// ---- end of visit streaks and badges ----

// ---- Sales leads and referrals (leads.cpp, referrals.cpp), called by add_member inside its
// transaction; an error text fails the registration, which then rolls back ----
Result<void> mark_lead_won(Database& db, std::string_view lead_id, std::string_view member_id);
// `caller` is the registering desk's session: a referrer outside its gender scope is refused.
struct SessionContext;
Result<std::optional<ReferralReward>> apply_referral_reward(Database& db, std::string_view referrer_id,
                                                            std::string_view new_member_id,
                                                            std::string_view user_id, const SessionContext& caller);
// ---- end of sales leads and referrals ----

}  // namespace zarvo
