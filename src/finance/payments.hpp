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

// One payment row as the screens show it. `Text` is std::string for a row that is kept, and
// std::string_view for a row written out while its statement still holds it (the cash report
// writes a year of payments that way, without copying a text).
template <class Text>
struct BasicPaymentRow {
    Text id;
    std::optional<Text> member_id;
    std::optional<Text> member_name;  // the member's current name when the member still exists
    Text kind;
    std::int64_t amount = 0;
    Text method;
    std::optional<Text> note;
    std::optional<Text> ref_id;
    std::optional<Text> user_id;
    std::optional<Text> user_name;  // absent when the user no longer exists
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        using Row = BasicPaymentRow;
        return record_form("PaymentRow", field("id", &Row::id), field("memberId", &Row::member_id),
                           field("memberName", &Row::member_name), field("kind", &Row::kind),
                           field("amount", &Row::amount), field("method", &Row::method), field("note", &Row::note),
                           field("refId", &Row::ref_id), field("userId", &Row::user_id),
                           field("userName", &Row::user_name), field("createdAt", &Row::created_at));
    }
};

using PaymentRow = BasicPaymentRow<std::string>;
using PaymentRowView = BasicPaymentRow<std::string_view>;

// The payment row query; callers append one blank and their own WHERE and ORDER BY.
extern const char* const payment_row_select;

// Reads a row of the payment row query, refusing a value of the wrong storage class. A view's
// texts last until the statement steps on.
template <class Text>
BasicPaymentRow<Text> read_payment_row(const Statement& row) {
    const auto optional = [&](int column) { return column_optional_as<Text>(row, column); };
    BasicPaymentRow<Text> payment;
    payment.id = Text(column_text_view(row, 0));
    payment.member_id = optional(1);
    payment.member_name = optional(2);
    payment.kind = Text(column_text_view(row, 3));
    payment.amount = column_int(row, 4);
    payment.method = Text(column_text_view(row, 5));
    payment.note = optional(6);
    payment.ref_id = optional(7);
    payment.user_id = optional(8);
    payment.user_name = optional(9);
    payment.created_at = column_int(row, 10);
    return payment;
}

inline PaymentRow map_payment_row(const Statement& row) { return read_payment_row<std::string>(row); }

// Runs the caller's statement with the values bound as ?1, ?2 …; any failure gives the
// database's text and no partial list.
template <class... Values>
Result<std::vector<PaymentRow>> query_payment_rows(const Database& db, std::string_view sql, const Values&... values) {
    return query_rows(db, sql, map_payment_row, values...);
}

}  // namespace zarvo
