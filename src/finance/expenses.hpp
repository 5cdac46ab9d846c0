// Money the club pays out, and the common read path of the expenses table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "members/row_columns.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;

struct ExpenseRow {
    std::string id;
    std::string category;
    std::int64_t amount = 0;
    std::string method;
    std::optional<std::string> note;
    std::optional<std::string> user_id;
    std::optional<std::string> user_name;  // absent when the user no longer exists
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("ExpenseRow", field("id", &ExpenseRow::id), field("category", &ExpenseRow::category),
                           field("amount", &ExpenseRow::amount), field("method", &ExpenseRow::method),
                           field("note", &ExpenseRow::note), field("userId", &ExpenseRow::user_id),
                           field("userName", &ExpenseRow::user_name), field("createdAt", &ExpenseRow::created_at));
    }
};

// The expense row query; callers append one blank and their own WHERE and ORDER BY.
extern const char* const expense_row_select;

ExpenseRow map_expense_row(const Statement& row);


// Runs the caller's statement with the values bound as ?1, ?2 …; any failure gives the
// database's text and no partial list.
template <class... Values>
Result<std::vector<ExpenseRow>> query_expense_rows(const Database& db, std::string_view sql, const Values&... values) {
    return query_rows(db, sql, map_expense_row, values...);
}

// add_expense, get_expenses, delete_expense.
void register_expense_commands(CommandTable& t);

}  // namespace zarvo
