/*
 * Reads the visit log and removes single visits for callers holding a session token. The three
 * calls that take a token resolve the session first, then check permissions, and return the first
 * error before touching any visit. The session's gender scope is applied in two ways: as a clause
 * added to the list queries, or as a visibility check when a single member is concerned. Query
 * rows go through a mapper into a vector or straight into JSON text.
 */
#include "members/attendance.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Columns are read by position, so both queries in get_attendance_logs must select id, member_id,
// timestamp and method in this order.
AttendanceLog map_attendance_log_row(const Statement& row) {
    return AttendanceLog{column_int(row, 0), column_text(row, 1), column_int(row, 2), column_text(row, 3)};
}

// Positions follow the SELECT list of daily_attendance_sql. Columns 6 and 8 are optional: the
// photo may be selected as NULL, and a visit without a matching user has no name.
AttendanceRow map_attendance_row(const Statement& row) {
    AttendanceRow visit;
    visit.id = column_int(row, 0);
    visit.member_id = column_text(row, 1);
    visit.timestamp = column_int(row, 2);
    visit.method = column_text(row, 3);
    visit.member_name = column_text(row, 4);
    visit.member_phone = column_text(row, 5);
    visit.member_photo = column_optional_text(row, 6);
    visit.subscription_end_date = column_text(row, 7);
    visit.user_name = column_optional_text(row, 8);
    return visit;
}

// Row appears only in the return type, so callers must name it; the other types are deduced. A
// query without matches gives an empty vector.
template <class Row, class Map, class... Values>
std::vector<Row> read_rows(const Database& db, const std::string& sql, Map map, const Values&... values) {
    Statement statement = db.prepare(sql);
    statement.bind_all(values...);
    std::vector<Row> rows;
    while (statement.step()) rows.push_back(map(statement));
    return rows;
}

// The same, written out as JSON row by row, for lists that carry photos.
template <class Map, class... Values>
JsonArrayText write_rows(const Database& db, const std::string& sql, Map map, const Values&... values) {
    Statement statement = db.prepare(sql);
    statement.bind_all(values...);
    JsonArrayWriter rows;
    while (statement.step()) rows.add(map(statement));
    return std::move(rows).finish();
}

}  // namespace

Result<std::vector<AttendanceLog>> get_attendance_logs(AppState& state, const std::string& token,
                                                       const std::optional<std::string>& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"attendance", "view"}, {"members", "view"}})) return *denied;
    const Database& db = session->database();
    if (member_id) {
        // The query below carries no gender clause, so this check alone applies the scope to a
        // single member's visits.
        if (auto visible = ensure_member_visible(*session, *member_id); !visible) return visible.take_error();
        return read_rows<AttendanceLog>(
            db, "SELECT id, member_id, timestamp, method FROM attendance_logs WHERE member_id = ?1 ORDER BY timestamp DESC",
            map_attendance_log_row, *member_id);
    }
    // The join supplies m.gender for the scope clause, and WHERE 1=1 lets that clause be appended
    // as a further condition or left empty. The cap is bound to ?1; with 5,001 visible visits, the
    // oldest is left out.
    return read_rows<AttendanceLog>(
        db,
        "SELECT a.id, a.member_id, a.timestamp, a.method FROM attendance_logs a JOIN members m ON m.id = a.member_id"
        " WHERE 1=1" +
            gender_filter_clause(*session, "m.gender") + " ORDER BY a.timestamp DESC LIMIT ?1",
        map_attendance_log_row, attendance_list_cap);
}

// Selecting NULL instead of the photo keeps the later columns at their positions. The LEFT JOIN
// keeps visits that have no matching user, while the inner join requires a member.
std::string daily_attendance_sql(bool with_photos, std::string_view scope_clause) {
    return std::string("SELECT a.id, a.member_id, a.timestamp, a.method, m.full_name, m.phone_number, ") +
           (with_photos ? "m.photo" : "NULL") +
           ", m.subscription_end_date, u.full_name\n"
           "FROM attendance_logs a\n"
           "JOIN members m ON a.member_id = m.id\n"
           "LEFT JOIN users u ON u.id = a.user_id\n"
           "WHERE a.timestamp >= ?1 AND a.timestamp <= ?2" +
           std::string(scope_clause) + "\nORDER BY a.timestamp DESC";
}

Result<JsonArrayText> get_daily_attendance(AppState& state, const std::string& token, std::int64_t start_timestamp,
                                           std::int64_t end_timestamp, const std::optional<bool>& with_photos) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"attendance", "view"}, {"checkin", "view"}})) return *denied;
    // Both ends are inclusive: the screen passes a local midnight and the last millisecond of that day.
    return write_rows(session->database(),
                      daily_attendance_sql(with_photos.value_or(true), gender_filter_clause(*session, "m.gender")),
                      map_attendance_row, start_timestamp, end_timestamp);
}

Result<void> delete_attendance(AppState& state, const std::string& token, std::int64_t id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "attendance", "delete")) return *denied;
    Database& db = session->database();

    // Declared outside the block so that it outlives the SELECT statement, which is destroyed
    // before the DELETE runs.
    std::string member_id;
    {
        Statement visit = db.prepare("SELECT member_id FROM attendance_logs WHERE id = ?1");
        visit.bind_all(id);
        if (!visit.step()) return fail(pick_text("الزيارة غير موجودة", "Visit not found"));
        member_id = visit.text(0);
    }
    // The caller gives only a visit id, so the scope can be checked only once its member is known,
    // and must be before the row is deleted.
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    // The session the visit used is not given back.
    db.execute("DELETE FROM attendance_logs WHERE id = ?1", id);
    write_audit(db, session->user_id, "delete_attendance", "attendance", std::to_string(id), std::nullopt);
    return done;
}

}  // namespace zarvo
