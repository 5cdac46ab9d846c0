/*
 * Gathers a member's sold periods, payments, visits and messages into one answer. After the
 * session, the view permission and the member's visibility are checked, four queries run one after
 * another, each filling its own list. The first query that fails ends the call with its error, so
 * a partly filled timeline is not returned. Messages need a permission of their own, and without
 * it their list stays empty.
 */
#include "members/timeline.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "members/row_columns.hpp"

namespace zarvo {
namespace {

// Reads column 0 of each row as an instant, in the order the statement gives; sorting and capping
// are the caller's SQL. The values are bound as ?1, ?2 in argument order.
template <class... Values>
Result<std::vector<std::int64_t>> query_visit_times(const Database& db, std::string_view sql, const Values&... values) {
    // Preparing, binding, stepping and the strict column_int can end in a DbError. Catching it
    // around the whole loop drops the instants read so far, so the caller gets either the full
    // list or an error.
    try {
        Statement statement = db.prepare(sql);
        statement.bind_all(values...);
        std::vector<std::int64_t> instants;
        while (statement.step()) instants.push_back(column_int(statement, 0));
        return instants;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace

// Does not load the member itself: the id alone drives the queries, and an id without rows gives
// empty lists rather than an error once the visibility check has passed.
Result<MemberTimeline> get_member_timeline(AppState& state, const std::string& token, const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    // Has to come before the queries, as they filter by member id alone and know nothing of the
    // caller's gender scope.
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    const Database& db = session->database();
    MemberTimeline timeline;

    // Neither this query nor the payments query has a limit, unlike visits and messages, so
    // periods and payments come back in full.
    auto subscriptions = query_subscription_rows(
        db, std::string(subscription_row_select) + " WHERE s.member_id = ?1 ORDER BY s.created_at DESC", member_id);
    if (!subscriptions) return subscriptions.take_error();
    timeline.subscriptions = std::move(*subscriptions);

    // The ledger keeps a deleted member's rows under the old id, so they still show here.
    auto payments = query_payment_rows(
        db, std::string(payment_row_select) + " WHERE p.member_id = ?1 ORDER BY p.created_at DESC", member_id);
    if (!payments) return payments.take_error();
    timeline.payments = std::move(*payments);

    // The cap is bound as ?2. Because the order is newest first, a member with 450 visits gets the
    // latest 400 and loses the 50 oldest.
    auto visits = query_visit_times(
        db, "SELECT timestamp FROM attendance_logs WHERE member_id = ?1 ORDER BY timestamp DESC LIMIT ?2", member_id,
        timeline_visit_cap);
    if (!visits) return visits.take_error();
    timeline.visits = std::move(*visits);

    // Lacking this permission is not an error: the rest of the timeline is still returned. The
    // client cannot tell from the empty list whether there were no messages or no right to see
    // them.
    if (has_permission(*session, "messages", "view")) {
        auto messages = query_message_log_rows(
            db, std::string(message_log_select) + " WHERE l.member_id = ?1 ORDER BY l.created_at DESC LIMIT ?2",
            member_id, timeline_message_cap);
        if (!messages) return messages.take_error();
        timeline.messages = std::move(*messages);
    }
    return timeline;
}

}  // namespace zarvo
