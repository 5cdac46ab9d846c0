#include "features/commands.hpp"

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
}

}  // namespace zarvo
