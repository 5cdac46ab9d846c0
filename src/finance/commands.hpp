// The finance area's commands in the command table.
#pragma once

namespace zarvo {

class CommandTable;

void register_finance_commands(CommandTable& t);

// Each file of the area registers its own commands.
void register_income_commands(CommandTable& t);       // add_income, delete_payment
void register_cash_report_commands(CommandTable& t);  // get_cash_report
void register_shift_commands(CommandTable& t);        // close_shift, get_shift_closings, get_open_shift_start
void register_dashboard_commands(CommandTable& t);    // get_dashboard
void register_attendance_analytics_commands(CommandTable& t);  // get_attendance_analytics
void register_subscriptions_report_commands(CommandTable& t);  // get_subscriptions_report

}  // namespace zarvo
