/*
 * Gathers the day pass commands from four registration functions, then passes two command names to
 * the table's mark_reads.
 */
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"

namespace zarvo {

void register_daypass_commands(CommandTable& t) {
    register_day_pass_sale_commands(t);
    register_day_pass_change_commands(t);
    register_day_pass_list_commands(t);
    register_day_pass_report_commands(t);

    t.mark_reads({"get_day_passes", "get_day_pass_report"});
}

}  // namespace zarvo
