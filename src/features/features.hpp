// What the club-features area offers the rest of the back end, and the registration of its
// commands by file.
#pragma once

namespace zarvo {

class CommandTable;

void register_class_commands(CommandTable& t);
void register_gift_commands(CommandTable& t);
void register_locker_commands(CommandTable& t);
void register_family_commands(CommandTable& t);

}  // namespace zarvo
