// The access-control commands of the command table.
#pragma once

namespace zarvo {

class CommandTable;

void register_auth_commands(CommandTable& t);

}  // namespace zarvo
