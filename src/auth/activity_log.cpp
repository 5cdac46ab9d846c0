/*
 * Reads the audit log and the staff list for signed-in callers. Both functions take the same path:
 * the token becomes a session, the session is checked for permission, and only then is the
 * database queried through it and the rows copied out. A failed check returns its error before any
 * SQL is prepared.
 */
#include "auth/activity_log.hpp"

#include <algorithm>

#include "auth/session.hpp"

namespace zarvo {

Result<std::vector<AuditLogRow>> get_audit_logs(AppState& state, const std::string& token,
                                                std::optional<std::int64_t> limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "audit", "view")) return *denied;

    // A missing limit gives 300 rows; a given one is forced into 1 to 5000, so -5 becomes 1 and
    // 9000 becomes 5000. The lower bound matters because SQLite reads a negative LIMIT as no
    // limit.
    const std::int64_t rows_wanted = limit ? std::clamp<std::int64_t>(*limit, 1, max_audit_rows) : default_audit_rows;
    // The left join keeps entries whose user_id is null or matches no user. The reads below go by
    // column position, so they must change together with this list.
    Statement statement = session->database().prepare(
        "SELECT a.id, a.user_id, u.full_name, a.action, a.resource_type, a.resource_id, a.details, a.timestamp\n"
        "         FROM audit_logs a LEFT JOIN users u ON u.id = a.user_id\n"
        "         ORDER BY a.timestamp DESC LIMIT ?1");
    statement.bind_all(rows_wanted);
    std::vector<AuditLogRow> rows;
    while (statement.step()) {
        AuditLogRow row;
        row.id = statement.int64(0);
        row.user_id = statement.optional_text(1);
        row.user_name = statement.optional_text(2);
        row.action = statement.text(3);
        row.resource_type = statement.text(4);
        row.resource_id = statement.optional_text(5);
        row.details = statement.optional_text(6);
        row.timestamp = statement.int64(7);
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<std::pair<std::string, std::string>>> get_staff_list(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The cashbox screen picks whose drawer to show; user managers and report readers pick staff too.
    if (auto denied =
            require_any_permission(*session, {{"cashbox", "view_all"}, {"users", "view"}, {"reports", "view"}})) {
        return *denied;
    }
    Statement statement = session->database().prepare("SELECT id, full_name FROM users ORDER BY full_name");
    std::vector<std::pair<std::string, std::string>> staff;
    while (statement.step()) staff.emplace_back(statement.text(0), statement.text(1));
    return staff;
}

}  // namespace zarvo
