// Day passes: single visits sold to walk-in visitors, repeated when they come back, linked to the
// member they become, and summed up in a report.
//
// A visitor is not stored: passes belong to one visitor by the visitor key, the phone when the
// pass has one, otherwise the exact name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "members/row_columns.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;
struct SessionContext;

void register_daypass_commands(CommandTable& t);
void register_day_pass_sale_commands(CommandTable& t);
void register_day_pass_change_commands(CommandTable& t);
void register_day_pass_list_commands(CommandTable& t);
void register_day_pass_report_commands(CommandTable& t);

// A pass as the sale form sends it.
struct DayPassInput {
    std::string full_name;
    std::optional<std::string> phone;
    std::optional<std::string> gender;  // exactly "female" selects female; anything else male
    std::optional<std::int64_t> price;  // absent: the setting `day_pass_price`
    std::optional<std::string> method;  // absent: cash
    std::string visit_date;             // "YYYY-MM-DD", the client's local date
    std::optional<std::string> notes;

    static constexpr auto json_form() {
        return record_form("DayPassInput", field("fullName", &DayPassInput::full_name),
                           field("phone", &DayPassInput::phone), field("gender", &DayPassInput::gender),
                           field("price", &DayPassInput::price), field("method", &DayPassInput::method),
                           field("visitDate", &DayPassInput::visit_date), field("notes", &DayPassInput::notes));
    }
};

// One pass as the list and the report show it.
struct DayPassRow {
    std::string id;
    std::string full_name;
    std::optional<std::string> phone;
    std::string gender;
    std::int64_t price = 0;
    std::string method;
    std::string visit_date;
    std::optional<std::string> notes;
    std::optional<std::string> member_id;
    std::optional<std::string> user_name;  // null when the recording user is gone
    std::int64_t created_at = 0;
    std::int64_t visits = 0;  // the visitor's passes in the whole table, this one included

    static constexpr auto json_form() {
        return record_form("DayPassRow", field("id", &DayPassRow::id), field("fullName", &DayPassRow::full_name),
                           field("phone", &DayPassRow::phone), field("gender", &DayPassRow::gender),
                           field("price", &DayPassRow::price), field("method", &DayPassRow::method),
                           field("visitDate", &DayPassRow::visit_date), field("notes", &DayPassRow::notes),
                           field("memberId", &DayPassRow::member_id), field("userName", &DayPassRow::user_name),
                           field("createdAt", &DayPassRow::created_at), field("visits", &DayPassRow::visits));
    }
};

// One line of the report's takings by day or by method; travels as [key, count, revenue].
struct DayPassTotal {
    std::string key;  // the visit date or the stored method
    std::int64_t count = 0;
    std::int64_t revenue = 0;
};

template <>
struct JsonCodec<DayPassTotal> {
    static Json write(const DayPassTotal& total) { return Json::array({total.key, total.count, total.revenue}); }
    template <class Out>
    static void append(Out& out, const DayPassTotal& total) {
        out += '[';
        append_json_string(out, total.key);
        out += ',';
        append_json_integer(out, total.count);
        out += ',';
        append_json_integer(out, total.revenue);
        out += ']';
    }
};

// The passes of one visitor inside the report's period.
struct DayPassVisitor {
    std::string full_name;  // the greatest name among the passes
    std::optional<std::string> phone;
    std::string gender;  // the greatest gender: "male" wins over "female"
    std::int64_t visits = 0;
    std::int64_t total = 0;
    std::string first_date;
    std::string last_date;
    std::optional<std::string> member_id;  // the greatest member link, null when none

    static constexpr auto json_form() {
        return record_form("DayPassVisitor", field("fullName", &DayPassVisitor::full_name),
                           field("phone", &DayPassVisitor::phone), field("gender", &DayPassVisitor::gender),
                           field("visits", &DayPassVisitor::visits), field("total", &DayPassVisitor::total),
                           field("firstDate", &DayPassVisitor::first_date),
                           field("lastDate", &DayPassVisitor::last_date),
                           field("memberId", &DayPassVisitor::member_id));
    }
};

struct DayPassReport {
    std::int64_t count = 0;
    std::int64_t revenue = 0;
    std::int64_t unique_visitors = 0;
    std::int64_t male = 0;
    std::int64_t female = 0;
    std::int64_t converted = 0;  // visitors with a member link inside the period
    std::int64_t avg_price = 0;
    std::vector<DayPassTotal> by_day;
    std::vector<DayPassTotal> by_method;
    JsonArrayText rows;  // DayPassRow records, written while they are read: a year runs to megabytes
    std::vector<DayPassVisitor> visitors;

    static constexpr auto json_form() {
        return record_form("DayPassReport", field("count", &DayPassReport::count),
                           field("revenue", &DayPassReport::revenue),
                           field("uniqueVisitors", &DayPassReport::unique_visitors),
                           field("male", &DayPassReport::male), field("female", &DayPassReport::female),
                           field("converted", &DayPassReport::converted),
                           field("avgPrice", &DayPassReport::avg_price), field("byDay", &DayPassReport::by_day),
                           field("byMethod", &DayPassReport::by_method), field("rows", &DayPassReport::rows),
                           field("visitors", &DayPassReport::visitors));
    }
};

inline constexpr std::int64_t max_day_pass_price = 1'000'000;
inline constexpr std::int64_t default_day_pass_price = 50;
inline constexpr std::size_t max_day_pass_note_characters = 300;
inline constexpr std::int64_t max_listed_day_passes = 2000;

// "YYYY-MM-DD" by shape only: ten bytes, dashes at the fifth and eighth, digits elsewhere.
// Month and day are not range-checked.
bool is_date_text(std::string_view text);

std::string invalid_date_text();
std::string visitor_not_found_text();

// Records one pass with its payment and audit line in one transaction; the new pass's id.
Result<std::string> insert_day_pass(const SessionContext& session, const DayPassInput& pass);

// The 12 columns of the row query, in the order of DayPassRow.
DayPassRow map_day_pass_row(const Statement& row);

// The row query: the passes chosen by `filter` (the WHERE, ORDER BY and LIMIT that follow its
// FROM over `day_passes d`), each with its visitor's count of passes in the whole table.
std::string day_pass_rows_sql(std::string_view filter);

// Runs the row query with the values bound as ?1, ?2 …; any failure gives the database's text.
template <class... Values>
Result<std::vector<DayPassRow>> query_day_pass_rows(const Database& db, std::string_view filter,
                                                    const Values&... values) {
    return query_rows(db, day_pass_rows_sql(filter), map_day_pass_row, values...);
}

// [key, count, revenue] per value of `column` (the caller's own SQL text, "d.visit_date" or
// "d.method") among the period's passes; `ordered` sorts the lines by that value.
Result<std::vector<DayPassTotal>> query_day_pass_totals(const Database& db, std::string_view column, bool ordered,
                                                        const std::string& gender_clause, const std::string& from,
                                                        const std::string& to);

// The period's visitors, most passes first; `gender_clause` follows the date condition.
Result<std::vector<DayPassVisitor>> query_day_pass_visitors(const Database& db, const std::string& gender_clause,
                                                            const std::string& from, const std::string& to);

// A pass whose gender is exactly "male"; the report counts the others as women's.
bool is_male_pass(const DayPassRow& row);

}  // namespace zarvo
