#pragma once

namespace zarvo {

class CommandTable;

// Trainers, their appointments, member programs with their ticks, and quick workout plans.
void register_training_commands(CommandTable& t);

}  // namespace zarvo
