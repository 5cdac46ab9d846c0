/*
 * Fills the command table with the finance area's commands by calling one registrar after another,
 * then marks the area's queries as reads once those registrars have run.
 */
#include "finance/commands.hpp"

#include "finance/expenses.hpp"

namespace zarvo {

void register_finance_commands(CommandTable& t) {
    register_income_commands(t);
    register_expense_commands(t);
    register_cash_report_commands(t);
    register_shift_commands(t);
    register_dashboard_commands(t);
    register_attendance_analytics_commands(t);
    register_subscriptions_report_commands(t);

    t.mark_reads({"get_cash_report", "get_dashboard", "get_attendance_analytics", "get_subscriptions_report",
                  "get_expenses", "get_open_shift_start", "get_shift_closings"});
}

}  // namespace zarvo
