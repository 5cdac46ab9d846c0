#include "finance/dashboard_lists.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Every listed member's columns but the photo, with the last visit; each list appends its own
// clause to this text after the caller's gender scope has been applied to it. Lists carry no
// photos: a member's row holds a 48 KB photo, and the page draws each picture through its own
// request as it comes into view. The lists by end date read their columns from an index of
// their own (`idx_members_ending`).
constexpr std::string_view member_base =
    "SELECT m.id, m.full_name, m.phone_number, NULL AS photo, m.subscription_end_date, m.remaining_amount,\n"
    " (SELECT MAX(timestamp) FROM attendance_logs a WHERE a.member_id = m.id) AS lv\n"
    " FROM members m";

}  // namespace

DashboardListStatements dashboard_list_statements(const SessionContext& session) {
    const std::string base = scope_members_sql(session, member_base);
    const std::string named = replace_all(base, "m.subscription_end_date,", "m.subscription_end_date AS end_date,");
    DashboardListStatements s;
    s.expiring = base +
                 " WHERE m.subscription_end_date >= ?1 AND m.subscription_end_date <= ?2"
                 " ORDER BY m.subscription_end_date ASC, m.id ASC LIMIT 30";
    s.recently_expired = base +
                         " WHERE m.subscription_end_date >= ?1 AND m.subscription_end_date < ?2"
                         " ORDER BY m.subscription_end_date DESC, m.id ASC LIMIT 30";
    // Away since the last visit or, for a member who has never come, since joining: someone who
    // joined yesterday is new, not at risk.
    s.at_risk = "SELECT * FROM (" + named +
                ") r WHERE r.end_date >= ?1"
                " AND COALESCE(r.lv, (SELECT j.created_at FROM members j WHERE j.id = r.id)) < ?2"
                " ORDER BY r.lv ASC LIMIT 30";
    s.debtors = base + " WHERE m.remaining_amount > 0 ORDER BY m.remaining_amount DESC LIMIT 30";
    s.birthdays = base + " WHERE substr(m.birth_date, 6, 5) = ?1";
    s.low_sessions = base +
                     " WHERE m.sessions_total > 0 AND m.sessions_total - m.sessions_used <= ?1"
                     " AND m.subscription_end_date >= ?2"
                     " ORDER BY m.sessions_total - m.sessions_used ASC LIMIT 30";
    s.recent_visits = "SELECT member_id, timestamp FROM attendance_logs ORDER BY timestamp DESC";
    s.recent_member = scope_members_sql(
        session,
        "SELECT m.id, m.full_name, m.phone_number, NULL AS photo, m.subscription_end_date, m.remaining_amount, ?2"
        " FROM members m WHERE m.id = ?1");
    s.recent_checkins = scope_members_sql(session,
                                          "SELECT m.id, m.full_name, m.phone_number, NULL AS photo,"
                                          " m.subscription_end_date, m.remaining_amount, a.timestamp\n"
                                          " FROM attendance_logs a JOIN members m ON m.id = a.member_id\n"
                                          " ORDER BY a.timestamp DESC LIMIT " +
                                              std::to_string(recent_checkins_limit));
    // Stock 0 is included here: the desk should see an empty shelf first.
    s.low_stock =
        "SELECT id, name, stock_quantity, min_stock_alert FROM products\n"
        " WHERE active = 1 AND stock_quantity <= min_stock_alert ORDER BY stock_quantity ASC LIMIT 20";
    // A product deleted since the sale keeps the name copied on its order line. The month's orders
    // are found by date first, then their lines, not every line ever sold looked up by order.
    s.top_products =
        "SELECT oi.product_id, COALESCE(p.name, oi.product_name), SUM(oi.quantity * oi.unit_price),"
        " SUM(oi.quantity)\n"
        " FROM orders o CROSS JOIN order_items oi ON oi.order_id = o.id\n"
        " LEFT JOIN products p ON p.id = oi.product_id\n"
        " WHERE o.created_at >= ?1 AND o.payment_status = 'completed'\n"
        " GROUP BY oi.product_id ORDER BY 4 DESC LIMIT 8";
    s.packages_split = scope_members_sql(session,
                                         "SELECT COALESCE(m.package_id, 'custom'), p.name,"
                                         " COALESCE(SUM(m.subscription_price), 0), COUNT(*)\n"
                                         " FROM members m LEFT JOIN packages p ON p.id = m.package_id\n"
                                         " WHERE m.subscription_end_date >= ?1\n"
                                         " GROUP BY 1 ORDER BY 4 DESC");
    return s;
}

BreakdownRow map_breakdown_row(const Statement& row) {
    BreakdownRow item;
    item.key = column_text(row, 0);
    item.label = column_optional_text(row, 1);
    item.amount = column_int(row, 2);
    item.count = column_int(row, 3);
    return item;
}

DashboardMemberItem map_dashboard_member(const Statement& row) {
    DashboardMemberItem item;
    item.id = column_text(row, 0);
    item.name = column_text(row, 1);
    item.phone = column_text(row, 2);
    item.photo = column_optional_text(row, 3);
    item.end_date = column_text(row, 4);
    item.remaining = column_int(row, 5);
    item.last_visit = column_optional_int(row, 6);
    return item;
}

std::int64_t at_risk_cutoff(const Database& db, const DashboardBounds& bounds) {
    // A club that sets zero or less still means "absent since yesterday", never "everyone".
    const std::int64_t days = std::max<std::int64_t>(1, get_numeric_setting(db, "at_risk_days", 10));
    // Counted from this instant, not from midnight: the desk sees members slip into the list through the day.
    return bounds.now - std::min<std::int64_t>(days, 1'000'000) * ms_per_day;
}

std::string month_and_day(const std::string& date) { return date.size() >= 10 ? date.substr(5, 5) : date; }

Result<MemberList> query_recent_checkins(const Database& db, const DashboardListStatements& statements) {
    // The join of `recent_checkins`, walked newest visit first and stopped at the twelfth member
    // in scope: run as one statement, the planner first reads every member's row (photos and
    // all) to filter the join, some 100 ms at club scale. A scope that matches hardly any
    // visits falls back to the statement after a bounded walk.
    constexpr int walk_limit = 5'000;
    try {
        Statement visits = db.prepare(statements.recent_visits);
        Statement member = db.prepare(statements.recent_member);
        MemberList list;
        for (int walked = 0; list.size() < recent_checkins_limit && visits.step(); ++walked) {
            if (walked == walk_limit) return query_dashboard_members(db, statements.recent_checkins);
            member.reset();
            member.bind_all(visits.text_view(0), visits.int64(1));
            if (member.step()) list.push_back(map_dashboard_member(member));
        }
        return list;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

Result<std::vector<BreakdownRow>> query_packages_split(const Database& db, std::string_view sql,
                                                       const std::string& today) {
    auto rows = query_rows(db, sql, map_breakdown_row, today);
    if (!rows) return rows.take_error();
    // A member without a package, or whose package was deleted, holds a subscription made to measure.
    for (BreakdownRow& row : *rows) {
        if (!row.label) row.label = pick_text("اشتراك مخصص", "Custom subscription");
    }
    return rows;
}

}  // namespace zarvo
