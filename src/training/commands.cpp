/*
 * Registers the training commands by passing one table through each feature's own function, then
 * marks which of them are reads.
 */
#include "training/commands.hpp"

#include "commands/command_table.hpp"
#include "system/text.hpp"
#include "training/training.hpp"

namespace zarvo {

std::string invalid_status_text() { return pick_text("حالة غير صحيحة", "Invalid status"); }

void register_training_commands(CommandTable& t) {
    register_trainer_commands(t);
    register_booking_commands(t);
    register_program_commands(t);
    register_workout_plan_commands(t);

    // A renamed command must be renamed here too.
    t.mark_reads({"get_trainers", "get_bookings", "get_program", "get_programs", "get_workout_plans"});
}

}  // namespace zarvo
