#include "members/leaderboard.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

LeaderboardRow map_leaderboard_row(const Statement& row) {
    LeaderboardRow entry;
    entry.member_id = column_text(row, 0);
    entry.name = column_text(row, 1);
    entry.phone = column_text(row, 2);
    entry.photo = column_optional_text(row, 3);
    entry.visits = column_int(row, 4);
    entry.days = column_int(row, 5);
    entry.last_visit = column_int(row, 6);
    return entry;
}

}  // namespace

std::string top_visitors_sql(const SessionContext& session, bool with_photos) {
    // Days are counted on the local calendar: whole seconds of the visit plus the offset, read as a UTC date.
    // Ties go to the member whose latest visit in the period came first. The period's visits are ranked
    // before the member rows are joined, so photos are read for the listed members only, not carried
    // through the grouping of every visit.
    return std::string("SELECT m.id, m.full_name, m.phone_number, ") + (with_photos ? "m.photo" : "NULL AS photo") +
           ", v.visits, v.days, v.last_visit\n"
           "  FROM (SELECT a.member_id, COUNT(*) AS visits,\n"
           "               COUNT(DISTINCT date(a.timestamp / 1000 + ?3, 'unixepoch')) AS days,\n"
           "               MAX(a.timestamp) AS last_visit\n"
           "          FROM attendance_logs a JOIN members m ON m.id = a.member_id\n"
           "         WHERE a.timestamp >= ?1 AND a.timestamp < ?2" +
           gender_filter_clause(session, "m.gender") +
           "\n         GROUP BY a.member_id ORDER BY days DESC, visits DESC, last_visit ASC LIMIT ?4) v\n"
           "  JOIN members m ON m.id = v.member_id\n"
           " ORDER BY v.days DESC, v.visits DESC, v.last_visit ASC";
}

Result<std::vector<LeaderboardRow>> top_visitors(const SessionContext& session, std::int64_t from, std::int64_t to,
                                                 std::int64_t tz_offset, std::int64_t limit, bool with_photos) {
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    try {
        Statement statement = session.database().prepare(top_visitors_sql(session, with_photos));
        statement.bind_all(from, to, tz_offset * 60, limit);
        std::vector<LeaderboardRow> rows;
        while (statement.step()) rows.push_back(map_leaderboard_row(statement));
        return rows;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

Result<std::vector<LeaderboardRow>> get_leaderboard(AppState& state, const std::string& token, std::int64_t from,
                                                    std::int64_t to, std::int64_t tz_offset,
                                                    const std::optional<std::int64_t>& limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(
            *session, {{"dashboard", "view"}, {"reports", "view"}, {"checkin", "view"}, {"members", "view"}})) {
        return *denied;
    }
    return top_visitors(*session, from, to, tz_offset, limit ? std::clamp<std::int64_t>(*limit, 1, 100) : 10, true);
}

}  // namespace zarvo
