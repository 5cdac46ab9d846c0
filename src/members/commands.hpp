// The members area's commands in the command table.
#pragma once

namespace zarvo {

class CommandTable;

void register_member_commands(CommandTable& t);

}  // namespace zarvo
