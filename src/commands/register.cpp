#include "commands/register.hpp"

#include "commands/command_table.hpp"

namespace zarvo {

void register_all_commands(CommandTable& t) {
    (void)t;
}

}  // namespace zarvo
