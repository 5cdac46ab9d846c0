/*
 * Fills one command table by passing it to the registration function of each area in turn. It
 * names no commands itself: an area's commands come in through its own function, so a new area
 * needs its own call here.
 */
#include "commands/register.hpp"

#include "auth/commands.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "features/commands.hpp"
#include "finance/commands.hpp"
#include "growth/commands.hpp"
#include "members/commands.hpp"
#include "messaging/commands.hpp"
#include "store/commands.hpp"
#include "system/commands.hpp"
#include "training/commands.hpp"

namespace zarvo {

void register_all_commands(CommandTable& t) {
    (void)t;
    register_member_commands(t);
    register_auth_commands(t);
    register_system_commands(t);
    register_finance_commands(t);
    register_store_commands(t);
    register_training_commands(t);
    register_messaging_commands(t);
    register_feature_commands(t);
    register_growth_commands(t);
    register_daypass_commands(t);
}

}  // namespace zarvo
