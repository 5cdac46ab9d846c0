// A cashier's shift closed against the counted drawer, and the list of closings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct ShiftClosingRow {
    std::string id;
    std::string user_id;
    std::optional<std::string> user_name;  // absent when the user no longer exists
    std::int64_t period_from = 0;
    std::int64_t period_to = 0;
    std::int64_t expected_cash = 0;
    std::int64_t counted_cash = 0;
    std::int64_t difference = 0;  // counted − expected: above 0 the drawer is over, below 0 short
    std::int64_t total_income = 0;
    std::int64_t total_expenses = 0;
    std::int64_t checkins = 0;
    std::optional<std::string> note;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("ShiftClosingRow", field("id", &ShiftClosingRow::id),
                           field("userId", &ShiftClosingRow::user_id), field("userName", &ShiftClosingRow::user_name),
                           field("periodFrom", &ShiftClosingRow::period_from),
                           field("periodTo", &ShiftClosingRow::period_to),
                           field("expectedCash", &ShiftClosingRow::expected_cash),
                           field("countedCash", &ShiftClosingRow::counted_cash),
                           field("difference", &ShiftClosingRow::difference),
                           field("totalIncome", &ShiftClosingRow::total_income),
                           field("totalExpenses", &ShiftClosingRow::total_expenses),
                           field("checkins", &ShiftClosingRow::checkins), field("note", &ShiftClosingRow::note),
                           field("createdAt", &ShiftClosingRow::created_at));
    }
};

// Closes the caller's shift [from, to) with their own figures, whatever else they may see.
Result<ShiftClosingRow> close_shift(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                    std::int64_t tz_offset, std::int64_t counted_cash,
                                    const std::optional<std::string>& note);

// Newest first: every user's closings for `cashbox:view_all`, else the caller's own; 100
// unless `limit` says otherwise (0: none, negative: all).
Result<JsonArrayText> get_shift_closings(AppState& state, const std::string& token,
                                         const std::optional<std::int64_t>& limit);

// Where the caller's open shift begins: their last closing's end, or today's local
// midnight when that is later.
Result<std::int64_t> get_open_shift_start(AppState& state, const std::string& token, std::int64_t tz_offset);

}  // namespace zarvo
