// The front desk's home page in one call: the counts, sums, series and lists that the
// signed-in user's dashboard widgets show, each computed only when its widget is granted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "finance/attendance_analytics.hpp"
#include "finance/cash_report.hpp"
#include "members/leaderboard.hpp"
#include "members/row_columns.hpp"
#include "system/app_state.hpp"
#include "system/dates.hpp"
#include "system/result.hpp"

namespace zarvo {

// One point of a two-value series over local days.
struct CompareRow {
    std::string label;  // the local date, "YYYY-MM-DD"
    std::int64_t a = 0;
    std::int64_t b = 0;

    static constexpr auto json_form() {
        return record_form("CompareRow", field("label", &CompareRow::label), field("a", &CompareRow::a),
                           field("b", &CompareRow::b));
    }
};

// One member in a dashboard list.
struct DashboardMemberItem {
    std::string id;
    std::string name;
    std::string phone;
    std::optional<std::string> photo;
    std::string end_date;
    std::int64_t remaining = 0;
    std::optional<std::int64_t> last_visit;  // the last check-in; in the recent check-ins, that check-in
    std::optional<std::string> extra;        // always null

    static constexpr auto json_form() {
        return record_form(
            "DashboardMemberItem", field("id", &DashboardMemberItem::id), field("name", &DashboardMemberItem::name),
            field("phone", &DashboardMemberItem::phone), field("photo", &DashboardMemberItem::photo),
            field("endDate", &DashboardMemberItem::end_date), field("remaining", &DashboardMemberItem::remaining),
            field("lastVisit", &DashboardMemberItem::last_visit), field("extra", &DashboardMemberItem::extra));
    }
};

using MemberList = std::vector<DashboardMemberItem>;
using Figure = std::optional<std::int64_t>;

// Every field but `widgets` is null when its widget is not granted; all 38 keys are sent.
struct DashboardData {
    std::vector<std::string> widgets;
    Figure total_members, active_members, expired_members;
    Figure checkins_today, checkins_yesterday, checkins_week, inside_now;
    Figure new_members_today, new_members_month, renewals_month;
    Figure expiring7, expiring_today;
    Figure revenue_today, revenue_yesterday;
    Figure revenue_month, revenue_last_month, expenses_month;
    Figure pos_today, pos_month;
    Figure debts_total, debtors;
    Figure monthly_target;
    std::optional<std::vector<CompareRow>> revenue_series;
    std::optional<std::vector<CompareRow>> checkins_series;
    std::optional<VisitHeatmap> heatmap;
    std::optional<MemberList> expiring, recently_expired, at_risk, debts, birthdays, recent_checkins;
    std::optional<std::vector<BreakdownRow>> low_stock, top_products, packages_split;
    std::optional<std::vector<LeaderboardRow>> leaderboard;
    Figure frozen_now;
    std::optional<MemberList> low_sessions;

    static constexpr auto json_form() {
        using D = DashboardData;
        return record_form(
            "DashboardData", field("widgets", &D::widgets), field("totalMembers", &D::total_members),
            field("activeMembers", &D::active_members), field("expiredMembers", &D::expired_members),
            field("checkinsToday", &D::checkins_today), field("checkinsYesterday", &D::checkins_yesterday),
            field("checkinsWeek", &D::checkins_week), field("insideNow", &D::inside_now),
            field("newMembersToday", &D::new_members_today), field("newMembersMonth", &D::new_members_month),
            field("renewalsMonth", &D::renewals_month), field("expiring7", &D::expiring7),
            field("expiringToday", &D::expiring_today), field("revenueToday", &D::revenue_today),
            field("revenueYesterday", &D::revenue_yesterday), field("revenueMonth", &D::revenue_month),
            field("revenueLastMonth", &D::revenue_last_month), field("expensesMonth", &D::expenses_month),
            field("posToday", &D::pos_today), field("posMonth", &D::pos_month), field("debtsTotal", &D::debts_total),
            field("debtors", &D::debtors), field("monthlyTarget", &D::monthly_target),
            field("revenueSeries", &D::revenue_series), field("checkinsSeries", &D::checkins_series),
            field("heatmap", &D::heatmap), field("expiring", &D::expiring),
            field("recentlyExpired", &D::recently_expired), field("atRisk", &D::at_risk), field("debts", &D::debts),
            field("birthdays", &D::birthdays), field("recentCheckins", &D::recent_checkins),
            field("lowStock", &D::low_stock), field("topProducts", &D::top_products),
            field("packagesSplit", &D::packages_split), field("leaderboard", &D::leaderboard),
            field("frozenNow", &D::frozen_now), field("lowSessions", &D::low_sessions));
    }
};

// The instants and dates every block of one call counts from, all at the caller's offset.
struct DashboardBounds {
    std::int64_t now = 0;
    std::int64_t today_start = 0;  // local midnight as a UTC instant
    std::int64_t tomorrow_start = 0;
    std::string today;           // "YYYY-MM-DD"
    std::string in_seven_days;   // today + 7
    std::string three_days_ago;  // today − 3
    std::int64_t month_start = 0;
    std::int64_t last_month_start = 0;
};

// A pure function of the clock reading (ms, negative read as 0) and the offset in minutes east
// of UTC, which the caller has kept within a day either way.
DashboardBounds dashboard_bounds(std::int64_t now, std::int64_t tz_offset_minutes);

// The reach of the figures and charts and the leaderboard's length; the benchmark binds them
// as the dashboard does. Members seen in the last 90 minutes are taken to be still inside.
constexpr std::int64_t inside_window_ms = 90 * ms_per_minute;
// The heat map covers today and the 29 days before it.
constexpr std::int64_t heatmap_lookback_ms = 29 * ms_per_day;
constexpr int revenue_series_days = 30;
constexpr int checkins_series_days = 14;  // the check-ins and the subscriptions series
constexpr std::int64_t dashboard_leaderboard_size = 10;

// The local midnight that begins a series of `days` days ending today.
inline std::int64_t series_first_day_start(const DashboardBounds& bounds, int days) {
    return bounds.today_start - (days - 1) * ms_per_day;
}

// Columns 1 to 7 of a member list row; throws DbError when a required column is NULL or of another type.
DashboardMemberItem map_dashboard_member(const Statement& row);

// Prepares the statement, binds the values as ?1, ?2 … and maps every row; the database's
// text when the statement, the parameter count or a row fails.
template <class... Values>
Result<MemberList> query_dashboard_members(const Database& db, std::string_view sql, const Values&... values) {
    return query_rows(db, sql, map_dashboard_member, values...);
}

// Running subscriptions by package; a group without a package name gets the default label
// in the interface language.
Result<std::vector<BreakdownRow>> query_packages_split(const Database& db, std::string_view sql,
                                                       const std::string& today);

struct SessionContext;

// The member lists' and the store lists' statements, with the session's gender scope applied
// to every member list; the parameters each binds are noted beside it.
struct DashboardListStatements {
    std::string expiring;          // ?1 today, ?2 today + 7
    std::string recently_expired;  // ?1 today − 3, ?2 today
    std::string at_risk;           // ?1 today, ?2 `at_risk_cutoff`
    std::string debtors;           // none
    std::string birthdays;         // ?1 today's "MM-DD"
    std::string low_sessions;      // ?1 `low_sessions_alert`, ?2 today
    std::string recent_visits;     // none: every visit, newest first, walked until twelve members in scope
    std::string recent_member;     // ?1 the visit's member, ?2 the visit's time
    std::string recent_checkins;   // none: the same list in one statement, after a long walk
    std::string low_stock;         // none
    std::string top_products;      // ?1 month start
    std::string packages_split;    // ?1 today
};
DashboardListStatements dashboard_list_statements(const SessionContext& session);

// Every statement the dashboard runs for a session, but the unscoped heat map's (the attendance
// analysis's visits, over today and the 29 days before) and the leaderboard's (`top_visitors`);
// the benchmark times these same texts as the command's floor.
struct DashboardStatements {
    std::string total_members;         // none
    std::string active_members;        // ?1 today
    std::string checkins;              // ?1 from, ?2 to (instants)
    std::string inside_now;            // ?1 from
    std::string new_members;           // ?1 from
    std::string renewals;              // ?1 from
    std::string expiring7;             // ?1 today, ?2 today + 7
    std::string expiring_today;        // ?1 today
    std::string revenue;               // ?1 from, ?2 to
    std::string pos;                   // ?1 from, ?2 to
    std::string expenses;              // ?1 from
    std::string debts_total;           // none
    std::string debtors;               // none
    std::string frozen_now;            // ?1 today
    // The series, one row per local day that has any: the day's number counted from ?1 (the
    // first day's start) up to ?2, then its figures.
    std::string revenue_series;        // all revenue, the store's
    std::string checkins_series;       // check-ins
    std::string subscriptions_series;  // new subscriptions and renewals
    // Visits of the desk's members by local weekday and hour (?1 from, ?2 to, ?3 the offset in
    // seconds); empty for an unscoped session, whose heat map is the attendance analysis's.
    std::string scoped_heatmap;
    DashboardListStatements lists;
};
DashboardStatements dashboard_statements(const SessionContext& session);

Result<DashboardData> get_dashboard(AppState& state, const std::string& token, std::int64_t tz_offset);

}  // namespace zarvo
