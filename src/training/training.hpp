// What the training commands share: their registration by file and their common texts.
#pragma once

#include <string>

namespace zarvo {

class CommandTable;

void register_trainer_commands(CommandTable& t);
void register_booking_commands(CommandTable& t);
void register_program_commands(CommandTable& t);
void register_workout_plan_commands(CommandTable& t);

// "Trainer not found", in the interface language; club features' trainer pay says it too.
std::string trainer_not_found_text();
// "Program not found", in the interface language.
std::string program_not_found_text();
// "Invalid status": a status word outside an appointment's or a program's own list.
std::string invalid_status_text();

}  // namespace zarvo
