#include "members/member_list.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"

namespace zarvo {
namespace {

// `member_columns` with NULL in the photo's place, so the row mapping stays the same.
constexpr const char* member_columns_without_photo =
    "m.id, m.full_name, m.gender, m.phone_number, m.subscription_price, m.subscription_start_date, "
    "m.subscription_end_date, m.package_id, m.offer_id, m.qr_code, m.qr_card_fee, m.vip_status, "
    "m.total_loyalty_points, m.paid_amount, m.remaining_amount, m.payment_status, NULL, m.birth_date, "
    "m.goal, m.notes, m.discount_amount, m.created_at, m.sessions_total, m.sessions_used, m.blocked, "
    "m.block_reason";

}  // namespace

std::string member_list_sql(bool with_photos, std::string_view scope_clause, bool limited) {
    // The all-time figures come from the totals the database keeps per member, so the list
    // never groups every visit ever made. The 30-day count reads only the visits since the
    // bound: one seek per member into `idx_attendance_member_ts`, which holds a member's
    // visits in time order. (A range over the visits by time, grouped by member, reads the
    // same visits but pays for a sort and a temporary index, about twice the time at club
    // scale.) A freeze only scheduled to start later already gives `frozenUntil`; its first
    // day comes along as `frozenFrom`, so the screens can tell a freeze still to come from
    // one in force. Both read the member's freezes through `idx_freezes_member`.
    return std::string("SELECT ") + (with_photos ? member_columns : member_columns_without_photo) +
           ", t.last_visit,\n"
           "       (SELECT COUNT(*) FROM attendance_logs v WHERE v.member_id = m.id AND v.timestamp >= ?1),\n"
           "       COALESCE(t.total_visits, 0),\n"
           "       (SELECT MAX(f.end_date) FROM subscription_freezes f\n"
           "         WHERE f.member_id = m.id AND f.status IN ('active', 'scheduled')"
           " AND f.end_date >= ?2),\n"
           "       (SELECT MIN(f.start_date) FROM subscription_freezes f\n"
           "         WHERE f.member_id = m.id AND f.status IN ('active', 'scheduled')"
           " AND f.end_date >= ?2)\n"
           "  FROM members m\n"
           "  LEFT JOIN member_visit_totals t ON t.member_id = m.id\n"
           " WHERE 1=1" +
           std::string(scope_clause) + "\n ORDER BY m.created_at DESC" + (limited ? " LIMIT ?3" : "");
}

Result<JsonArrayText> get_members(AppState& state, const std::string& token, const std::optional<bool>& with_photos,
                                  const std::optional<std::int64_t>& limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    constexpr std::int64_t thirty_days_ms = 30 * ms_per_day;
    const std::int64_t now = now_ms();
    const std::string today = date_from_ms(now, club_offset_minutes);

    Statement statement = session->database().prepare(
        member_list_sql(with_photos.value_or(true), gender_filter_clause(*session, "m.gender"), limit.has_value()));
    statement.bind_all(now - thirty_days_ms, today);
    // At least one member: SQLite reads a negative limit as no limit at all.
    if (limit) statement.bind(3, std::max<std::int64_t>(*limit, 1));
    // Written out row by row: a big club's list with its photos is too big to hold twice.
    JsonArrayWriter members;
    while (statement.step()) {
        Member member = map_member_row(statement);
        member.last_visit = column_optional_int(statement, 26);
        member.visits_30d = column_int(statement, 27);
        member.total_visits = column_int(statement, 28);
        member.frozen_until = column_optional_text(statement, 29);
        member.frozen_from = column_optional_text(statement, 30);
        members.add(member);
    }
    return std::move(members).finish();
}

Result<std::optional<std::string>> get_member_photo(AppState& state, const std::string& token,
                                                    const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    Statement statement = session->database().prepare("SELECT photo FROM members WHERE id = ?1");
    statement.bind_all(member_id);
    if (!statement.step()) return fail(member_not_found_text());
    return column_optional_text(statement, 0);
}

}  // namespace zarvo
