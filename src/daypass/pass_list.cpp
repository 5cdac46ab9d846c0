// The passes of a range of visit dates, each with how often its visitor came in all.
#include <optional>
#include <string>
#include <vector>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "db/database.hpp"
#include "members/row_columns.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

Result<std::vector<DayPassRow>> get_day_passes(AppState& state, const std::string& token, const std::string& from,
                                               const std::string& to, const std::optional<std::string>& q) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "daypass", "view")) return *denied;
    if (!is_date_text(from) || !is_date_text(to)) return fail(invalid_date_text());

    // LIKE rules as typed: letters match in either case, "%" and "_" are wildcards.
    // Phones are stored in ASCII digits, so a number typed in Arabic ones finds them too.
    const std::string pattern = "%" + fold_digits(trim_unicode(q.value_or(""))) + "%";
    const std::string filter = "WHERE d.visit_date BETWEEN ?1 AND ?2 AND (d.full_name LIKE ?3 OR IFNULL(d.phone,'') "
                               "LIKE ?3)" +
                               gender_filter_clause(*session, "d.gender") +
                               "\nORDER BY d.visit_date DESC, d.created_at DESC LIMIT " +
                               std::to_string(max_listed_day_passes);
    return query_day_pass_rows(session->database(), filter, from, to, pattern);
}

}  // namespace

DayPassRow map_day_pass_row(const Statement& row) {
    return DayPassRow{column_text(row, 0),          column_text(row, 1),          column_optional_text(row, 2),
                      column_text(row, 3),          column_int(row, 4),           column_text(row, 5),
                      column_text(row, 6),          column_optional_text(row, 7), column_optional_text(row, 8),
                      column_optional_text(row, 9), column_int(row, 10),          column_int(row, 11)};
}

std::string day_pass_rows_sql(std::string_view filter) {
    // The visitor's count covers every date and both genders. It is counted once per phone and
    // once per name among the chosen passes, not once per pass: names have no index, and a
    // period of walk-ins without phones would otherwise read the whole table for every row.
    // A pass without a phone counts every pass under its exact name, with or without a phone.
    std::string sql =
        "WITH chosen AS MATERIALIZED (\n"
        "  SELECT d.id, d.full_name, d.phone, d.gender, d.price, d.method, d.visit_date, d.notes, d.member_id,\n"
        "         u.full_name AS user_name, d.created_at\n"
        "  FROM day_passes d LEFT JOIN users u ON u.id = d.user_id\n  ";
    sql.append(filter);
    sql.append(
        "\n),\n"
        "phone_visits AS (\n"
        "  SELECT x.phone, COUNT(*) AS visits FROM day_passes x\n"
        "  WHERE x.phone IN (SELECT phone FROM chosen WHERE phone != '') GROUP BY x.phone\n"
        "),\n"
        "name_visits AS (\n"
        "  SELECT x.full_name, COUNT(*) AS visits FROM day_passes x\n"
        "  WHERE x.full_name IN (SELECT full_name FROM chosen WHERE phone IS NULL OR phone = '')\n"
        "  GROUP BY x.full_name\n"
        ")\n"
        "SELECT c.id, c.full_name, c.phone, c.gender, c.price, c.method, c.visit_date, c.notes, c.member_id,\n"
        "       c.user_name, c.created_at,\n"
        "       CASE WHEN c.phone IS NOT NULL AND c.phone != '' THEN pv.visits ELSE nv.visits END\n"
        "FROM chosen c\n"
        "LEFT JOIN phone_visits pv ON pv.phone = c.phone\n"
        "LEFT JOIN name_visits nv ON nv.full_name = c.full_name\n"
        "ORDER BY c.visit_date DESC, c.created_at DESC");
    return sql;
}

void register_day_pass_list_commands(CommandTable& t) {
    t.add("get_day_passes", get_day_passes, {"token", "from", "to", "q"});
}

}  // namespace zarvo
