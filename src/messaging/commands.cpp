/*
 * Registers the messaging commands by calling the area's three registration functions on one
 * table, then marks which commands only read.
 */
#include "messaging/commands.hpp"

#include "commands/command_table.hpp"
#include "messaging/messaging.hpp"

namespace zarvo {

void register_messaging_commands(CommandTable& t) {
    register_template_commands(t);
    register_message_log_commands(t);
    register_wa_send_commands(t);

    // The names must match those given to add, letter for letter. log_messages is left out because
    // it inserts rows.
    t.mark_reads({"get_message_logs", "get_messaged_today", "get_templates"});
}

}  // namespace zarvo
