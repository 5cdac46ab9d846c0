#include "finance/shifts.hpp"

#include <algorithm>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "finance/cash_report.hpp"
#include "finance/commands.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The page closes a shift at its own clock plus a second; a minute covers a clock that runs a little ahead.
constexpr std::int64_t clock_allowance_ms = 60'000;

ShiftClosingRow map_shift_closing_row(const Statement& row) {
    ShiftClosingRow closing;
    closing.id = column_text(row, 0);
    closing.user_id = column_text(row, 1);
    closing.user_name = column_optional_text(row, 2);
    closing.period_from = column_int(row, 3);
    closing.period_to = column_int(row, 4);
    closing.expected_cash = column_int(row, 5);
    closing.counted_cash = column_int(row, 6);
    closing.difference = column_int(row, 7);
    closing.total_income = column_int(row, 8);
    closing.total_expenses = column_int(row, 9);
    closing.checkins = column_int(row, 10);
    closing.note = column_optional_text(row, 11);
    closing.created_at = column_int(row, 12);
    return closing;
}

// Where the caller's open shift starts: the end of their last closing, or today's local midnight
// when that is later. A failed read must not pass for "no closing": the shift would silently
// start at midnight and count money already handed over.
Result<std::int64_t> open_shift_start(const Database& db, const std::string& user_id, std::int64_t tz_offset) {
    const std::int64_t midnight = local_day_start(local_day_number(now_ms(), tz_offset), tz_offset);
    auto last_end = query_i64_checked(db, "SELECT MAX(period_to) FROM shift_closings WHERE user_id = ?1", user_id);
    if (!last_end) return last_end.take_error();
    return std::max(midnight, *last_end);
}

// Refusals that leave nothing written, checked before the report is read; a shift that ends
// in the future would leave later takings outside every shift.
std::optional<Error> refuse_closing(const SessionContext& session, std::int64_t from, std::int64_t to,
                                    std::int64_t tz_offset, std::int64_t counted_cash) {
    if (auto refused = check_report_period(from, to)) return refused;
    if (auto refused = check_tz_offset(tz_offset)) return refused;
    // Only the open shift closes, from where it starts: an earlier start would count a closed
    // shift's money twice, a later one would leave what was taken before it in no shift at all.
    auto start = open_shift_start(session.database(), session.user_id, tz_offset);
    if (!start) return start.take_error();
    if (from != *start) {
        return fail(pick_text("الفترة دي داخلة في وردية اتقفلت قبل كده — حدّث الصفحة وجرّب تاني",
                              "This period overlaps a shift you already closed — refresh and try again"));
    }
    if (to > now_ms() + clock_allowance_ms) {
        return fail(pick_text("مينفعش الوردية تخلص في وقت لسه مجاش", "A shift can't end in the future"));
    }
    if (counted_cash < 0 || counted_cash > max_money_amount) return fail(invalid_amount_text());
    return std::nullopt;
}

}  // namespace

Result<ShiftClosingRow> close_shift(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                    std::int64_t tz_offset, std::int64_t counted_cash,
                                    const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "cashbox", "create")) return *denied;
    if (auto refused = refuse_closing(*session, from, to, tz_offset, counted_cash)) return *refused;

    // The caller's own figures, even for a holder of `cashbox:view_all`.
    auto report = build_cash_report(session->database(), from, to, tz_offset, session->user_id);
    if (!report) return report.take_error();
    const CashTotals& totals = report->totals;

    ShiftClosingRow closing;
    closing.id = new_id();
    closing.user_id = session->user_id;
    closing.user_name = session->full_name;
    closing.period_from = from;
    closing.period_to = to;
    closing.expected_cash = totals.expected_cash;
    closing.counted_cash = counted_cash;
    if (__builtin_sub_overflow(counted_cash, totals.expected_cash, &closing.difference)) {
        return fail(invalid_amount_text());
    }
    closing.total_income = totals.income;
    closing.total_expenses = totals.expenses;
    closing.checkins = totals.checkins;
    closing.note = note;
    closing.created_at = now_ms();
    try {
        session->database().execute(
            "INSERT INTO shift_closings (id, user_id, period_from, period_to, expected_cash, counted_cash, difference,\n"
            "                total_income, total_expenses, checkins, note, created_at)\n"
            "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            closing.id, closing.user_id, closing.period_from, closing.period_to, closing.expected_cash,
            closing.counted_cash, closing.difference, closing.total_income, closing.total_expenses, closing.checkins,
            closing.note, closing.created_at);
    } catch (const DbError& error) {
        return fail(error.what());
    }
    write_audit(session->database(), session->user_id, "close_shift", "cashbox", closing.id,
                "expected " + std::to_string(closing.expected_cash) + " counted " +
                    std::to_string(closing.counted_cash));
    return closing;
}

Result<JsonArrayText> get_shift_closings(AppState& state, const std::string& token,
                                         const std::optional<std::int64_t>& limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "cashbox", "view")) return *denied;
    const bool everyone = has_permission(*session, "cashbox", "view_all");
    try {
        Statement statement = session->database().prepare(
            "SELECT s.id, s.user_id, u.full_name, s.period_from, s.period_to, s.expected_cash, s.counted_cash, "
            "s.difference,\n"
            "                s.total_income, s.total_expenses, s.checkins, s.note, s.created_at\n"
            "         FROM shift_closings s LEFT JOIN users u ON u.id = s.user_id\n"
            "         WHERE (?1 = 1 OR s.user_id = ?2)\n"
            "         ORDER BY s.created_at DESC LIMIT ?3");
        statement.bind_all(std::int64_t{everyone ? 1 : 0}, session->user_id, limit.value_or(100));
        // A negative limit lists every closing: years of them at a busy club.
        JsonArrayWriter closings;
        while (statement.step()) closings.add(map_shift_closing_row(statement));
        return std::move(closings).finish();
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

Result<std::int64_t> get_open_shift_start(AppState& state, const std::string& token, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    return open_shift_start(session->database(), session->user_id, tz_offset);
}

void register_shift_commands(CommandTable& t) {
    t.add("close_shift", close_shift, {"token", "from", "to", "tzOffset", "countedCash", "note"});
    t.add("get_shift_closings", get_shift_closings, {"token", "limit"});
    t.add("get_open_shift_start", get_open_shift_start, {"token", "tzOffset"});
}

}  // namespace zarvo
