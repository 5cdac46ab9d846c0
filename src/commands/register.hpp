// Every area's command registration; the table calls each once.
#pragma once

namespace zarvo {

class CommandTable;

void register_all_commands(CommandTable& t);

}  // namespace zarvo
