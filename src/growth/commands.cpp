/*
 * Fills one command table by handing it to each growth registrar in turn, then marks the area's
 * reading commands.
 */
#include "growth/commands.hpp"

#include "growth/growth.hpp"

namespace zarvo {

void register_growth_commands(CommandTable& t) {
    register_achievement_commands(t);
    register_churn_commands(t);
    register_lead_commands(t);
    register_referral_commands(t);

    t.mark_reads({"get_member_achievements", "get_churn_radar", "get_leads", "get_referrals"});
}

}  // namespace zarvo
