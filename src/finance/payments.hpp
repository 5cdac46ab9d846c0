// The common read path of the payments ledger: one payment row as the screens show it.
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

struct PaymentRow {
    std::string id;
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;  // the member's current name when the member still exists
    std::string kind;
    std::int64_t amount = 0;
    std::string method;
    std::optional<std::string> note;
    std::optional<std::string> ref_id;
    std::optional<std::string> user_id;
    std::optional<std::string> user_name;  // absent when the user no longer exists
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("PaymentRow", field("id", &PaymentRow::id), field("memberId", &PaymentRow::member_id),
                           field("memberName", &PaymentRow::member_name), field("kind", &PaymentRow::kind),
                           field("amount", &PaymentRow::amount), field("method", &PaymentRow::method),
                           field("note", &PaymentRow::note), field("refId", &PaymentRow::ref_id),
                           field("userId", &PaymentRow::user_id), field("userName", &PaymentRow::user_name),
                           field("createdAt", &PaymentRow::created_at));
    }
};

// The payment row query; callers append one blank and their own WHERE and ORDER BY.
extern const char* const payment_row_select;

PaymentRow map_payment_row(const Statement& row);


// Runs the caller's statement with the values bound as ?1, ?2 …; any failure gives the
// database's text and no partial list.
template <class... Values>
Result<std::vector<PaymentRow>> query_payment_rows(const Database& db, std::string_view sql, const Values&... values) {
    return query_rows(db, sql, map_payment_row, values...);
}

}  // namespace zarvo
