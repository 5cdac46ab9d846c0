/*
 * Declares the one call that adds the growth area's commands to a table.
 */
#pragma once

namespace zarvo {

class CommandTable;

void register_growth_commands(CommandTable& t);

}  // namespace zarvo
