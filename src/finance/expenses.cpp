/*
 * Records, lists and deletes expenses for a signed-in user. Each command first resolves the token
 * to a session, then checks permissions, and touches the expenses table only after both succeed.
 * The two commands that write add their audit entry after the statement has run, so a refused
 * request leaves no entry from here. The select text and the row mapper are tied by column
 * position, so a change to one needs the same change in the other.
 */
#include "finance/expenses.hpp"

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/ledger.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {

// The left join keeps an expense whose user_id is NULL or matches no user; an inner join would
// silently drop it from the list.
const char* const expense_row_select =
    "SELECT e.id, e.category, e.amount, e.method, e.note, e.user_id, u.full_name, e.created_at\n"
    "     FROM expenses e LEFT JOIN users u ON u.id = e.user_id";

ExpenseRow map_expense_row(const Statement& row) {
    ExpenseRow expense;
    expense.id = column_text(row, 0);
    expense.category = column_text(row, 1);
    expense.amount = column_int(row, 2);
    expense.method = column_text(row, 3);
    // Columns 4 to 6 can be NULL, the last one also when the join finds no user, so they are read
    // as optionals.
    expense.note = column_optional_text(row, 4);
    expense.user_id = column_optional_text(row, 5);
    expense.user_name = column_optional_text(row, 6);
    expense.created_at = column_int(row, 7);
    return expense;
}

namespace {

// A missing method becomes "cash" before it is normalised, and a missing note is stored as NULL.
// Zero is refused along with negative amounts, so a stored amount is above zero.
Result<void> add_expense(AppState& state, const std::string& token, const std::string& category, std::int64_t amount,
                         const std::optional<std::string>& method, const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "expenses", "create")) return *denied;
    if (amount <= 0 || !money_in_range(amount)) return fail(invalid_amount_text());
    Database& db = session->database();

    // Expenses and payments share one vocabulary of methods, so one rule stores both.
    db.execute("INSERT INTO expenses (id, category, amount, method, note, user_id, created_at) VALUES (?1, ?2, ?3, ?4, "
               "?5, ?6, ?7)",
               new_id(), trim_unicode(category), amount, normalize_payment_method(method.value_or("cash")), note,
               session->user_id, now_ms());
    // The audit keeps the category as it was typed, stray spaces included.
    write_audit(db, session->user_id, "add_expense", "expenses", std::nullopt, category + " " + std::to_string(amount));
    return done;
}

// The period includes `from` and excludes `to`, so an expense made exactly on the border of two
// adjoining periods is listed in only one of them.
Result<std::vector<ExpenseRow>> get_expenses(AppState& state, const std::string& token, std::int64_t from,
                                             std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"expenses", "view"}, {"cashbox", "view"}})) return *denied;
    // Whoever may see the whole drawer or delete anyone's expense sees every expense; others see their own.
    const bool all_users = has_permission(*session, "cashbox", "view_all") ||
                           has_permission(*session, "reports", "view") ||
                           has_permission(*session, "expenses", "delete");
    // With ?3 = 1 the owner test no longer matters. With 0, an expense whose user_id is NULL stays
    // hidden, because NULL equals no id.
    static const std::string listing = std::string(expense_row_select).append(
        " WHERE e.created_at >= ?1 AND e.created_at < ?2 AND (?3 = 1 OR e.user_id = ?4) ORDER BY e.created_at DESC");
    return query_expense_rows(session->database(), listing, from, to, std::int64_t{all_users ? 1 : 0},
                              session->user_id);
}

// The row is matched by id alone, whoever entered it; the permission is the only limit on whose
// expense goes.
Result<void> delete_expense(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "expenses", "delete")) return *denied;
    Database& db = session->database();

    // A second click on a row another screen already deleted must say so, not log a deletion that never happened.
    if (db.execute("DELETE FROM expenses WHERE id = ?1", id) == 0) {
        return fail(pick_text("المصروف غير موجود", "Expense not found"));
    }
    write_audit(db, session->user_id, "delete_expense", "expenses", id, std::nullopt);
    return done;
}

}  // namespace

void register_expense_commands(CommandTable& t) {
    // The names follow each handler's parameters after `state`, in the same order.
    t.add("add_expense", add_expense, {"token", "category", "amount", "method", "note"});
    t.add("get_expenses", get_expenses, {"token", "from", "to"});
    t.add("delete_expense", delete_expense, {"token", "id"});
}

}  // namespace zarvo
