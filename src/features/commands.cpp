/*
 * Fills the command table by passing it to each feature area's registrar in turn, then marks by
 * name the commands that count as reads.
 */
#include "features/commands.hpp"

#include "commands/command_table.hpp"
#include "features/features.hpp"

namespace zarvo {

void register_feature_commands(CommandTable& t) {
    register_class_commands(t);
    register_gift_commands(t);
    register_locker_commands(t);
    register_family_commands(t);
    register_clock_commands(t);
    register_trainer_pay_commands(t);
    register_contract_commands(t);
    register_challenge_commands(t);
    register_face_commands(t);
    register_crowd_commands(t);

    // These names must match the ones given to `add`; commands that write, such as `sign_contract`
    // and `clock_in_out`, stay out.
    t.mark_reads({"get_classes", "get_gifts", "check_gift", "get_lockers", "get_families",
                  "get_member_family_discount", "get_staff_attendance", "get_user_shifts", "my_clock_state",
                  "get_trainer_payouts", "get_trainer_ties", "get_member_contract", "get_challenges",
                  "get_face_descriptors", "get_crowd"});
}

}  // namespace zarvo
