/*
 * Declares the one entry point through which the messaging commands are put into the command
 * table.
 */
#pragma once

namespace zarvo {

// A forward declaration is enough for a reference parameter and keeps the table's header out of
// this one.
class CommandTable;

void register_messaging_commands(CommandTable& t);

}  // namespace zarvo
