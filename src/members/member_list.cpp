#include "members/member_list.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"

namespace zarvo {

Result<JsonArrayText> get_members(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    constexpr std::int64_t thirty_days_ms = 30 * ms_per_day;
    const std::int64_t now = now_ms();
    const std::string today = date_from_ms(now, club_offset_minutes);

    // A freeze only scheduled to start later already gives `frozenUntil`.
    const std::string sql = std::string("SELECT ") + member_columns +
                            ", a.last_visit, COALESCE(a.v30, 0), COALESCE(a.total, 0),\n"
                            "       (SELECT MAX(f.end_date) FROM subscription_freezes f\n"
                            "         WHERE f.member_id = m.id AND f.status IN ('active', 'scheduled')"
                            " AND f.end_date >= ?2)\n"
                            "  FROM members m\n"
                            "  LEFT JOIN (SELECT member_id, MAX(timestamp) AS last_visit,\n"
                            "                    SUM(CASE WHEN timestamp >= ?1 THEN 1 ELSE 0 END) AS v30,\n"
                            "                    COUNT(*) AS total\n"
                            "               FROM attendance_logs GROUP BY member_id) a ON a.member_id = m.id\n"
                            " WHERE 1=1" +
                            gender_filter_clause(*session, "m.gender") + "\n ORDER BY m.created_at DESC";
    Statement statement = session->database().prepare(sql);
    statement.bind_all(now - thirty_days_ms, today);
    // Written out row by row: a big club's list with its photos is too big to hold twice.
    JsonArrayWriter members;
    while (statement.step()) {
        Member member = map_member_row(statement);
        member.last_visit = column_optional_int(statement, 26);
        member.visits_30d = column_int(statement, 27);
        member.total_visits = column_int(statement, 28);
        member.frozen_until = column_optional_text(statement, 29);
        members.add(member);
    }
    return std::move(members).finish();
}

}  // namespace zarvo
