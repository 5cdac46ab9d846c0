// The walk-in business of a period: passes, takings by day and by method, and the visitors
// ranked by how often they came (the likeliest to subscribe).
#include <string>
#include <vector>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "db/database.hpp"
#include "system/amounts.hpp"

namespace zarvo {
namespace {

// Reads by position what query_day_pass_totals selects: the grouped value, the number of passes,
// their summed price. A change to that SELECT has to be made here too.
DayPassTotal map_day_pass_total(const Statement& row) {
    return DayPassTotal{column_text(row, 0), column_int(row, 1), column_int(row, 2)};
}

// Tied by position to the SELECT in query_day_pass_visitors. Phone (1) and member id (7) are read
// as optional, since a group without a phone or without a linked pass can give NULL.
DayPassVisitor map_day_pass_visitor(const Statement& row) {
    return DayPassVisitor{column_text(row, 0), column_optional_text(row, 1), column_text(row, 2),
                          column_int(row, 3),  column_int(row, 4),           column_text(row, 5),
                          column_text(row, 6), column_optional_text(row, 7)};
}

// The period's passes written straight into the reply, newest first, counting and summing them
// on the way: a year of walk-ins is tens of thousands of rows.
Result<void> write_period_rows(const Database& db, const std::string& gender_clause, const std::string& from,
                               const std::string& to, DayPassReport& report) {
    try {
        // The filter lands inside the first subquery of day_pass_rows_sql, so each row's visit
        // count still covers all dates. The gender clause is glued on right after ?2 and has to
        // bring its own AND. There is no LIMIT, because count and revenue are summed from these
        // very rows.
        Statement statement = db.prepare(day_pass_rows_sql("WHERE d.visit_date BETWEEN ?1 AND ?2" + gender_clause +
                                                           "\nORDER BY d.visit_date DESC, d.created_at DESC"));
        statement.bind_all(from, to);
        JsonArrayWriter list;
        while (statement.step()) {
            const DayPassRow row = map_day_pass_row(statement);
            // The builtin tells whether the sum left the range of the revenue field; the report
            // then fails as a whole instead of showing a wrapped total.
            if (__builtin_add_overflow(report.revenue, row.price, &report.revenue)) return fail(invalid_amount_text());
            ++report.count;
            if (is_male_pass(row)) ++report.male;
            list.add(row);
        }
        report.rows = std::move(list).finish();
        return done;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

Result<DayPassReport> get_day_pass_report(AppState& state, const std::string& token, const std::string& from,
                                          const std::string& to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"reports", "view"}, {"daypass", "view"}})) return *denied;
    if (!is_date_text(from) || !is_date_text(to)) return fail(invalid_date_text());
    const Database& db = session->database();
    const std::string gender_clause = gender_filter_clause(*session, "d.gender");

    DayPassReport report;
    // Has to run before the derived figures below: it fills count, male and revenue, from which
    // female and the average price are worked out.
    auto rows = write_period_rows(db, gender_clause, from, to, report);
    if (!rows) return rows.take_error();
    auto by_day = query_day_pass_totals(db, "d.visit_date", true, gender_clause, from, to);
    if (!by_day) return by_day.take_error();
    // The methods come in the order the database groups them.
    auto by_method = query_day_pass_totals(db, "d.method", false, gender_clause, from, to);
    if (!by_method) return by_method.take_error();
    auto visitors = query_day_pass_visitors(db, gender_clause, from, to);
    if (!visitors) return visitors.take_error();

    report.by_day = std::move(*by_day);
    report.by_method = std::move(*by_method);
    report.visitors = std::move(*visitors);
    report.female = report.count - report.male;
    report.unique_visitors = static_cast<std::int64_t>(report.visitors.size());
    for (const DayPassVisitor& visitor : report.visitors) {
        // A visitor's member id is the MAX over the group's passes, which skips NULL: one linked
        // pass in the period is enough, and five linked passes still make one converted visitor.
        if (visitor.member_id) ++report.converted;
    }
    // Whole-number division drops the remainder: 100 over 3 passes gives 33. The test keeps an
    // empty period from dividing by zero.
    report.avg_price = report.count == 0 ? 0 : report.revenue / report.count;
    return report;
}

}  // namespace

// A column name cannot be a bound parameter, so it is pasted into the SQL as it stands: pass only
// fixed names from code, never typed input. Days or methods without a pass in the period get no
// row.
Result<std::vector<DayPassTotal>> query_day_pass_totals(const Database& db, std::string_view column, bool ordered,
                                                        const std::string& gender_clause, const std::string& from,
                                                        const std::string& to) {
    std::string sql = "SELECT ";
    sql.append(column).append(", COUNT(*), SUM(d.price) FROM day_passes d\nWHERE d.visit_date BETWEEN ?1 AND ?2");
    sql.append(gender_clause).append("\nGROUP BY ").append(column);
    if (ordered) sql.append(" ORDER BY ").append(column);
    return query_rows(db, sql, map_day_pass_total, from, to);
}

// The prefix in the group key keeps a visitor named 0100 without a phone ('n:0100') apart from the
// phone 0100 ('p:0100'). When passes under one phone bear different names, MAX shows the one that
// sorts last.
Result<std::vector<DayPassVisitor>> query_day_pass_visitors(const Database& db, const std::string& gender_clause,
                                                            const std::string& from, const std::string& to) {
    // Passes with a phone group by phone, passes without by exact name; the two never merge,
    // even under one name.
    return query_rows(db,
                      "SELECT MAX(d.full_name), MAX(d.phone), MAX(d.gender), COUNT(*), SUM(d.price),\n"
                      "       MIN(d.visit_date), MAX(d.visit_date), MAX(d.member_id)\n"
                      "FROM day_passes d\n"
                      "WHERE d.visit_date BETWEEN ?1 AND ?2" +
                          gender_clause +
                          "\nGROUP BY CASE WHEN d.phone IS NULL OR d.phone = '' THEN 'n:' || d.full_name\n"
                          "              ELSE 'p:' || d.phone END\n"
                          "ORDER BY COUNT(*) DESC, SUM(d.price) DESC",
                      map_day_pass_visitor, from, to);
}

// Compares exactly, so any other value falls to the female count, which the report gets by
// subtraction. insert_day_pass stores only "male" or "female".
bool is_male_pass(const DayPassRow& row) { return row.gender == "male"; }


void register_day_pass_report_commands(CommandTable& t) {
    t.add("get_day_pass_report", get_day_pass_report, {"token", "from", "to"});
}

}  // namespace zarvo
