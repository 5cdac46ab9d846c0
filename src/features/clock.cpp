#include "commands/command_table.hpp"
#include "features/features.hpp"

namespace zarvo {

void register_clock_commands(CommandTable& t) {
    (void)t;
}

}  // namespace zarvo
