// Column reads that refuse a value of the wrong storage class instead of converting it,
// so a damaged row is reported rather than shown as a plausible but wrong number or text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/database.hpp"
#include "system/result.hpp"

namespace zarvo {

std::string column_text(const Statement& row, int column);
std::int64_t column_int(const Statement& row, int column);
std::optional<std::string> column_optional_text(const Statement& row, int column);
std::optional<std::int64_t> column_optional_int(const Statement& row, int column);
// The same reads without a copy, for rows that are written out and let go (see Statement::text_view).
std::string_view column_text_view(const Statement& row, int column);
std::optional<std::string_view> column_optional_text_view(const Statement& row, int column);

// An optional text column in the row record's own text type: a copy for `std::string`, a view
// (valid until the statement steps on) for `std::string_view`.
template <class Text>
std::optional<Text> column_optional_as(const Statement& row, int column) {
    const std::optional<std::string_view> text = column_optional_text_view(row, column);
    if (!text) return std::nullopt;
    return Text(*text);
}

// The database layer's text for a statement given the wrong number of values.
std::string parameter_count_text(int given, int needed);

// Runs the caller's statement with the values bound as ?1, ?2 … and maps every row through
// `map_row`; any failure gives the database's text and no partial list.
template <class MapRow, class... Values>
auto query_rows(const Database& db, std::string_view sql, MapRow map_row, const Values&... values)
    -> Result<std::vector<std::invoke_result_t<MapRow, const Statement&>>> {
    try {
        Statement statement = db.prepare(sql);
        constexpr int given = static_cast<int>(sizeof...(Values));
        if (statement.parameter_count() != given) return fail(parameter_count_text(given, statement.parameter_count()));
        statement.bind_all(values...);
        std::vector<std::invoke_result_t<MapRow, const Statement&>> rows;
        while (statement.step()) rows.push_back(map_row(statement));
        return rows;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace zarvo
