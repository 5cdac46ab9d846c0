/*
 * Answers one dashboard request: the session, permission and offset are checked, the clock is
 * turned into local day and month bounds, and a builder runs the blocks whose widgets the session
 * is granted. The SQL texts are composed once per request from the session, so member figures
 * narrow to a gender-scoped desk while money does not. The blocks share those bounds and texts and
 * fill one result. A failed read throws past the remaining blocks, and the entry point turns it
 * into an error result. Days are 24-hour steps from a local midnight, and periods of instants are
 * half-open, so a midnight belongs to one day.
 */
#include "finance/dashboard.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "auth/gender_scope.hpp"
#include "auth/roles.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/query.hpp"
#include "finance/commands.hpp"
#include "finance/dashboard_lists.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"

namespace zarvo {
namespace {

// The first failing block ends the whole call with its text; nothing partial is returned.
struct BlockFailure {
    std::string text;
};

// Lets a block use a read's value directly: an error leaves as a `BlockFailure`, which
// `get_dashboard` catches, so code that calls this must run inside that try.
template <class T>
T take(Result<T> result) {
    if (!result) throw BlockFailure{result.error()};
    return std::move(*result);
}

// A figure whose statement fails is reported, never shown as a plausible 0.
template <class... Values>
std::int64_t figure(const Database& db, std::string_view sql, const Values&... values) {
    return take(query_i64_checked(db, sql, values...));
}

// Signed overflow is undefined in C++, so it is checked: the lowest 64-bit value minus 1 ends the
// request with the invalid-amount text instead of giving a wrapped figure.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) throw BlockFailure{invalid_amount_text()};
    return result;
}

// The local midnight that begins the 1st of the given month.
std::int64_t month_start_instant(int year, int month, std::int64_t tz_offset_minutes) {
    char first[16];
    std::snprintf(first, sizeof first, "%04d-%02d-01", year, month);
    // Parsed at offset 0, the date is a whole number of days, so the division gives its exact day
    // number and the offset is applied once, by `local_day_start`. For 1970-02-01 that number is
    // 31, and at 120 minutes east the month begins two hours before that UTC midnight. A text that
    // does not parse counts as day 0.
    const std::int64_t utc_midnight = parse_date_ms(first, 0).value_or(0);
    return local_day_start(utc_midnight / ms_per_day, tz_offset_minutes);
}

// Each series' day totals, oldest day first: row i holds columns 1.. of the statement's row
// whose day number (column 0, counted from `first_start`) is i, zeros for a day without one.
template <std::size_t N>
std::vector<std::array<std::int64_t, N>> day_totals(const Database& db, const std::string& sql,
                                                    std::int64_t first_start, int days) {
    // Value-initialised, so a day for which the statement returns no row reads 0 in every column.
    std::vector<std::array<std::int64_t, N>> totals(static_cast<std::size_t>(days));
    Statement statement = db.prepare(sql);
    statement.bind_all(first_start, first_start + days * ms_per_day);
    while (statement.step()) {
        const std::int64_t day = statement.int64(0);
        // Guards the index below. Within the bound range the day already fits: over 7 days the
        // last millisecond gives 604799999 / 86400000 = 6.
        if (day < 0 || day >= days) continue;
        for (std::size_t i = 0; i < N; ++i) totals[static_cast<std::size_t>(day)][i] = statement.int64(static_cast<int>(i) + 1);
    }
    return totals;
}

// " AND <column> IN (the ids of the desk's members)" for a gender-scoped session; empty for an
// unscoped one, whose figures keep their plain whole-club statements.
std::string members_in_scope(const SessionContext& session, std::string_view column) {
    // The clause is built just to learn whether the session is scoped. The returned text begins
    // with AND, so it can only be appended to a statement that already has a WHERE, and before any
    // GROUP BY.
    if (gender_filter_clause(session, "gender").empty()) return {};
    return " AND " + std::string(column) + scope_members_sql(session, " IN (SELECT id FROM members)");
}

// One point per local day, oldest first, ending today, labelled with its full date so a chart
// over the turn of a year never merges two years' days.
std::vector<CompareRow> day_points(const DashboardBounds& bounds, int days) {
    std::vector<CompareRow> series(static_cast<std::size_t>(days));
    // With 7 days, i = 0 is labelled today - 6 and i = 6 today, the same positions that
    // `day_totals` fills when given the same number of days.
    for (int i = 0; i < days; ++i) series[static_cast<std::size_t>(i)].label = add_days(bounds.today, i - (days - 1));
    return series;
}

// Serves one request: `build` moves the result out, so a builder is used once. The fields of a
// widget that is not granted keep their initial values, and the statements needed by that widget
// alone are not run.
class DashboardBuilder {
public:
    DashboardBuilder(const SessionContext& session, const DashboardBounds& bounds, std::int64_t tz_offset)
        : session_(session),
          db_(session.database()),
          bounds_(bounds),
          tz_offset_(tz_offset),
          sql_(dashboard_statements(session)) {}

    DashboardData build() {
        const std::vector<std::string> catalogue(dashboard_widgets.begin(), dashboard_widgets.end());
        data_.widgets = allowed_widgets(session_, catalogue);
        const DashboardListStatements& lists = sql_.lists;
        if (granted("kpi_members")) member_counts();
        if (granted("kpi_checkins")) checkin_counts();
        if (granted("kpi_new_members")) subscription_counts();
        if (granted("kpi_expiring") || granted("list_expiring")) expiring_counts();
        if (granted("kpi_revenue_today")) revenue_today();
        // The goal is measured against the month's revenue, so either widget loads it. A session
        // with `goal_progress` alone would otherwise get a target with nothing beside it.
        if (granted("kpi_revenue_month") || granted("goal_progress")) revenue_month();
        if (granted("goal_progress")) data_.monthly_target = get_numeric_setting(db_, "monthly_target", 0);
        if (granted("kpi_pos_today")) pos_sales();
        if (granted("kpi_debts") || granted("list_debts")) debt_counts();
        if (granted("chart_revenue")) data_.revenue_series = revenue_series();
        if (granted("chart_checkins")) data_.checkins_series = checkins_series();
        if (granted("heatmap_peak")) data_.heatmap = heatmap();
        if (granted("list_expiring")) {
            // Bound to the same two dates as the `expiring7` count, so the list and the figure are
            // asked about the same window.
            data_.expiring = members(lists.expiring, bounds_.today, bounds_.in_seven_days);
            data_.recently_expired = members(lists.recently_expired, bounds_.three_days_ago, bounds_.today);
        }
        if (granted("list_at_risk")) data_.at_risk = members(lists.at_risk, bounds_.today, at_risk_cutoff(db_, bounds_));
        if (granted("list_debts")) data_.debts = members(lists.debtors);
        if (granted("list_birthdays")) data_.birthdays = members(lists.birthdays, month_and_day(bounds_.today));
        if (granted("list_recent_checkins")) data_.recent_checkins = take(query_recent_checkins(db_, lists));
        if (granted("list_low_stock")) data_.low_stock = take(query_rows(db_, lists.low_stock, map_breakdown_row));
        if (granted("top_products")) {
            data_.top_products = take(query_rows(db_, lists.top_products, map_breakdown_row, bounds_.month_start));
        }
        if (granted("packages_split")) {
            data_.packages_split = take(query_packages_split(db_, lists.packages_split, bounds_.today));
        }
        // Like the member lists, the leaderboard names only members of the caller's scope, and
        // carries no photos: the page draws each picture through its own request.
        if (granted("leaderboard")) {
            data_.leaderboard = take(top_visitors(session_, bounds_.month_start, bounds_.tomorrow_start, tz_offset_,
                                                  dashboard_leaderboard_size, false));
        }
        if (granted("kpi_members")) data_.frozen_now = figure(db_, sql_.frozen_now, bounds_.today);
        if (granted("list_expiring")) {
            // The threshold is bound first and the date second; this order has to match the
            // statement's placeholders.
            data_.low_sessions =
                members(lists.low_sessions, get_numeric_setting(db_, "low_sessions_alert", 2), bounds_.today);
        }
        // A member is not moved implicitly on return, so without the move the lists would be
        // copied.
        return std::move(data_);
    }

private:
    bool granted(std::string_view widget) const { return has_permission(session_, "widget", widget); }

    template <class... Values>
    MemberList members(const std::string& sql, const Values&... values) const {
        return take(query_dashboard_members(db_, sql, values...));
    }

    void member_counts() {
        data_.total_members = figure(db_, sql_.total_members);
        data_.active_members = figure(db_, sql_.active_members, bounds_.today);
        // Needs both counts above to be set first. Whoever is not active lands here, including a
        // member with no end date, because NULL fails the active comparison: 120 members with 90
        // active give 30.
        data_.expired_members = *data_.total_members - *data_.active_members;
    }

    void checkin_counts() {
        data_.checkins_today = figure(db_, sql_.checkins, bounds_.today_start, bounds_.tomorrow_start);
        data_.checkins_yesterday = figure(db_, sql_.checkins, bounds_.today_start - ms_per_day, bounds_.today_start);
        // Six days back plus today makes seven local days, a rolling week and not a calendar one.
        data_.checkins_week =
            figure(db_, sql_.checkins, bounds_.today_start - 6 * ms_per_day, bounds_.tomorrow_start);
        // A recent check-in is all that counts as being inside; no departure is read. A member who
        // checked in twice within the window counts once.
        data_.inside_now = figure(db_, sql_.inside_now, bounds_.now - inside_window_ms);
    }

    // Counts subscriptions, not people: a member with two rows of kind 'new' in the month adds 2.
    void subscription_counts() {
        data_.new_members_today = figure(db_, sql_.new_members, bounds_.today_start, bounds_.tomorrow_start);
        data_.new_members_month = figure(db_, sql_.new_members, bounds_.month_start, bounds_.tomorrow_start);
        data_.renewals_month = figure(db_, sql_.renewals, bounds_.month_start, bounds_.tomorrow_start);
    }

    void expiring_counts() {
        // Both ends included: eight calendar dates.
        data_.expiring7 = figure(db_, sql_.expiring7, bounds_.today, bounds_.in_seven_days);
        // Today is also the first date of the `expiring7` window, so these members are in both
        // figures and the two must not be added up.
        data_.expiring_today = figure(db_, sql_.expiring_today, bounds_.today);
    }

    void revenue_today() {
        data_.revenue_today = figure(db_, sql_.revenue, bounds_.today_start, bounds_.tomorrow_start);
        data_.revenue_yesterday = figure(db_, sql_.revenue, bounds_.today_start - ms_per_day, bounds_.today_start);
    }

    void revenue_month() {
        data_.revenue_month = figure(db_, sql_.revenue, bounds_.month_start, bounds_.tomorrow_start);
        // The whole previous month, ending where this month begins, while the current month's
        // figure runs only to the end of today.
        data_.revenue_last_month = figure(db_, sql_.revenue, bounds_.last_month_start, bounds_.month_start);
        // This statement has a start and no end, so it takes one value where the revenue statement
        // takes two.
        data_.expenses_month = figure(db_, sql_.expenses, bounds_.month_start);
    }

    void pos_sales() {
        data_.pos_today = figure(db_, sql_.pos, bounds_.today_start, bounds_.tomorrow_start);
        data_.pos_month = figure(db_, sql_.pos, bounds_.month_start, bounds_.tomorrow_start);
    }

    void debt_counts() {
        data_.debts_total = figure(db_, sql_.debts_total);
        data_.debtors = figure(db_, sql_.debtors);
    }

    // a: revenue other than the store's, b: the store's net sales (negative on a day of refunds).
    std::vector<CompareRow> revenue_series() {
        std::vector<CompareRow> series = day_points(bounds_, revenue_series_days);
        const std::int64_t first = series_first_day_start(bounds_, revenue_series_days);
        // Column 0 is the day's sum of all payments and column 1 the part from sales and refunds.
        // On a day with 500 in all and -40 from the store, the rest is 540. The first day and the
        // day count must be those of the points above, or sums land under the wrong dates.
        const auto totals = day_totals<2>(db_, sql_.revenue_series, first, revenue_series_days);
        for (std::size_t day = 0; day < series.size(); ++day) {
            series[day].b = totals[day][1];
            series[day].a = difference(totals[day][0], totals[day][1]);
        }
        return series;
    }

    // a: check-ins, b: new subscriptions and renewals together.
    std::vector<CompareRow> checkins_series() {
        std::vector<CompareRow> series = day_points(bounds_, checkins_series_days);
        const std::int64_t first = series_first_day_start(bounds_, checkins_series_days);
        // Two separate reads are joined by day index, so both must start at the same instant and
        // cover the same number of days.
        const auto visits = day_totals<1>(db_, sql_.checkins_series, first, checkins_series_days);
        const auto subscriptions = day_totals<1>(db_, sql_.subscriptions_series, first, checkins_series_days);
        for (std::size_t day = 0; day < series.size(); ++day) {
            series[day].a = visits[day][0];
            series[day].b = subscriptions[day][0];
        }
        return series;
    }

    // An unscoped session takes the grid from the attendance analysis; an empty statement text is
    // the sign for that. A scoped one fills its own grid of 7 weekdays, Sunday first, by 24 hours,
    // where an hour without visits stays 0.
    VisitHeatmap heatmap() {
        const std::int64_t from = bounds_.today_start - heatmap_lookback_ms;
        if (sql_.scoped_heatmap.empty()) {
            return take(build_attendance_analytics(db_, from, bounds_.tomorrow_start, tz_offset_)).heatmap;
        }
        VisitHeatmap cells(7, std::vector<std::int64_t>(24, 0));
        Statement statement = db_.prepare(sql_.scoped_heatmap);
        // The statement adds the offset to a time in seconds, so minutes are converted: 120 become
        // 7200. A visit on Saturday at 22:30 UTC then counts in cell [0][0], Sunday's first hour.
        statement.bind_all(from, bounds_.tomorrow_start, tz_offset_ * 60);
        while (statement.step()) {
            const std::int64_t weekday = statement.int64(0);
            const std::int64_t hour = statement.int64(1);
            if (weekday < 0 || weekday > 6 || hour < 0 || hour > 23) continue;
            cells[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)] = statement.int64(2);
        }
        return cells;
    }

    // The session, its database and the bounds are borrowed, so they must outlive the builder.
    const SessionContext& session_;
    const Database& db_;
    const DashboardBounds& bounds_;
    std::int64_t tz_offset_;
    const DashboardStatements sql_;
    DashboardData data_;
};

}  // namespace

// The blocks bind by position, so a changed placeholder here needs the same change where the
// statement is run. The scope clause adds no values of its own: the same ones are bound for scoped
// and unscoped sessions.
DashboardStatements dashboard_statements(const SessionContext& session) {
    const auto scoped = [&](std::string_view sql) { return scope_members_sql(session, sql); };
    // Visits, subscriptions and freezes are counted for the desk's own members, like the member
    // counts beside them: a women's desk reads the women's day, never the men's visits mixed in.
    // Money stays whole-club.
    const std::string mine = members_in_scope(session, "member_id");
    DashboardStatements s;
    s.total_members = scoped("SELECT COUNT(*) FROM members");
    // Dates are compared as "YYYY-MM-DD" text, which sorts in calendar order. A subscription that
    // ends today is still active.
    s.active_members = scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date >= ?1");
    s.checkins = "SELECT COUNT(*) FROM attendance_logs WHERE timestamp >= ?1 AND timestamp < ?2" + mine;
    s.inside_now = "SELECT COUNT(DISTINCT member_id) FROM attendance_logs WHERE timestamp >= ?1" + mine;
    // Up to the end of today, as the owner's end-of-day report counts them: a subscription
    // imported with a start date ahead is dated then, and is not one of today's.
    s.new_members = "SELECT COUNT(*) FROM subscriptions WHERE kind = 'new' AND created_at >= ?1 AND created_at < ?2" + mine;
    s.renewals = "SELECT COUNT(*) FROM subscriptions WHERE kind = 'renewal' AND created_at >= ?1 AND created_at < ?2" + mine;
    s.expiring7 =
        scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date >= ?1 AND subscription_end_date <= ?2");
    s.expiring_today = scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date = ?1");
    // SUM over no rows is NULL, hence the COALESCE to 0. A sum beyond 64 bits is an error in
    // SQLite and fails the request.
    s.revenue = "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE created_at >= ?1 AND created_at < ?2";
    // Refunds are stored as negative amounts, so summing both kinds gives net sales: 300 sold and
    // 50 returned make 250.
    s.pos =
        "SELECT COALESCE(SUM(amount), 0) FROM payments\n"
        " WHERE created_at >= ?1 AND created_at < ?2 AND kind IN ('pos', 'refund')";
    s.expenses = "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE created_at >= ?1";
    // Only positive balances are summed, so one member's negative balance cannot hide what another
    // owes.
    s.debts_total = scoped("SELECT COALESCE(SUM(remaining_amount), 0) FROM members WHERE remaining_amount > 0");
    s.debtors = scoped("SELECT COUNT(*) FROM members WHERE remaining_amount > 0");
    // The dates decide, both ends included: a freeze still marked 'scheduled' counts once its
    // start has come. DISTINCT keeps a member with two overlapping freezes at 1.
    s.frozen_now =
        "SELECT COUNT(DISTINCT member_id) FROM subscription_freezes"
        " WHERE status IN ('active', 'scheduled') AND start_date <= ?1 AND end_date >= ?1" +
        mine;
    // Grouped reads: one pass over the period instead of a statement for each day.
    s.revenue_series =
        "SELECT (created_at - ?1) / 86400000, SUM(amount),"
        " COALESCE(SUM(CASE WHEN kind IN ('pos', 'refund') THEN amount END), 0)\n"
        " FROM payments WHERE created_at >= ?1 AND created_at < ?2 GROUP BY 1";
    // GROUP BY 1 groups by the first result column, the whole-day index counted from ?1.
    s.checkins_series =
        "SELECT (timestamp - ?1) / 86400000, COUNT(*) FROM attendance_logs\n"
        " WHERE timestamp >= ?1 AND timestamp < ?2" +
        mine + " GROUP BY 1";
    s.subscriptions_series =
        "SELECT (created_at - ?1) / 86400000, COUNT(*) FROM subscriptions\n"
        " WHERE created_at >= ?1 AND created_at < ?2" +
        mine + " GROUP BY 1";
    // The local weekday and hour as the attendance analysis works them out: whole seconds,
    // shifted by the offset.
    if (!mine.empty()) {
        s.scoped_heatmap =
            "SELECT CAST(strftime('%w', timestamp / 1000 + ?3, 'unixepoch') AS INTEGER),"
            " CAST(strftime('%H', timestamp / 1000 + ?3, 'unixepoch') AS INTEGER), COUNT(*)\n"
            " FROM attendance_logs WHERE timestamp >= ?1 AND timestamp < ?2" +
            mine + " GROUP BY 1, 2";
    }
    s.lists = dashboard_list_statements(session);
    return s;
}

DashboardBounds dashboard_bounds(std::int64_t now, std::int64_t tz_offset_minutes) {
    DashboardBounds bounds;
    // A clock set before 1970 is treated as the epoch itself.
    bounds.now = std::max<std::int64_t>(now, 0);
    const std::int64_t day = local_day_number(bounds.now, tz_offset_minutes);
    bounds.today_start = local_day_start(day, tz_offset_minutes);
    bounds.tomorrow_start = bounds.today_start + ms_per_day;
    // The day number is already local, so it is formatted at offset 0; applying the offset again
    // would shift it twice. At 23:00 UTC and 120 minutes east, day 100 has become local day 101,
    // and that is the date given.
    bounds.today = date_from_ms(day * ms_per_day, 0);
    bounds.in_seven_days = add_days(bounds.today, 7);
    bounds.three_days_ago = add_days(bounds.today, -3);
    const int year = std::stoi(bounds.today.substr(0, 4));
    const int month = std::stoi(bounds.today.substr(5, 2));
    bounds.month_start = month_start_instant(year, month, tz_offset_minutes);
    // January has no month before it in its own year, so it goes back to December of the year
    // before.
    bounds.last_month_start = month == 1 ? month_start_instant(year - 1, 12, tz_offset_minutes)
                                         : month_start_instant(year, month - 1, tz_offset_minutes);
    return bounds;
}

// The offset is checked before any bound is computed from it, and the clock is read once, so a
// request that runs across midnight still uses one idea of today.
Result<DashboardData> get_dashboard(AppState& state, const std::string& token, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "dashboard", "view")) return *denied;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    const DashboardBounds bounds = dashboard_bounds(now_ms(), tz_offset);
    try {
        return DashboardBuilder(*session, bounds, tz_offset).build();
    } catch (const BlockFailure& failure) {
        // Checked reads arrive here as `BlockFailure`; the statements that the series and the
        // scoped heatmap prepare themselves throw `DbError` instead, so both catches are needed.
        return fail(failure.text);
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

void register_dashboard_commands(CommandTable& t) { t.add("get_dashboard", get_dashboard, {"token", "tzOffset"}); }

}  // namespace zarvo
