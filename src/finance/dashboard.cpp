#include "finance/dashboard.hpp"

#include <algorithm>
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

// The heat map covers today and the 29 days before it.
constexpr std::int64_t heatmap_lookback_ms = 29 * ms_per_day;
// Members seen in the last 90 minutes are taken to be still inside.
constexpr std::int64_t inside_window_ms = 90 * ms_per_minute;
constexpr int revenue_series_days = 30;
constexpr int checkins_series_days = 14;

// The first failing block ends the whole call with its text; nothing partial is returned.
struct BlockFailure {
    std::string text;
};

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

std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) throw BlockFailure{invalid_amount_text()};
    return result;
}

// The local midnight that begins the 1st of the given month.
std::int64_t month_start_instant(int year, int month, std::int64_t tz_offset_minutes) {
    char first[16];
    std::snprintf(first, sizeof first, "%04d-%02d-01", year, month);
    const std::int64_t utc_midnight = parse_date_ms(first, 0).value_or(0);
    return local_day_start(utc_midnight / ms_per_day, tz_offset_minutes);
}

constexpr std::string_view revenue_sql =
    "SELECT COALESCE(SUM(amount), 0) FROM payments WHERE created_at >= ?1 AND created_at < ?2";
constexpr std::string_view pos_sql =
    "SELECT COALESCE(SUM(amount), 0) FROM payments\n"
    " WHERE created_at >= ?1 AND created_at < ?2 AND kind IN ('pos', 'refund')";
constexpr std::string_view checkins_sql =
    "SELECT COUNT(*) FROM attendance_logs WHERE timestamp >= ?1 AND timestamp < ?2";
constexpr std::string_view subscriptions_sql =
    "SELECT COUNT(*) FROM subscriptions WHERE created_at >= ?1 AND created_at < ?2";

// One point per local day, oldest first, ending today; `point` fills a and b for a day's bounds.
template <class Point>
std::vector<CompareRow> day_series(const DashboardBounds& bounds, int days, Point point) {
    std::vector<CompareRow> series;
    series.reserve(static_cast<std::size_t>(days));
    for (int i = days - 1; i >= 0; --i) {
        const std::int64_t start = bounds.today_start - i * ms_per_day;
        CompareRow row;
        // The full date, so a chart over the turn of a year never merges two years' days.
        row.label = add_days(bounds.today, -i);
        point(start, start + ms_per_day, row);
        series.push_back(std::move(row));
    }
    return series;
}

class DashboardBuilder {
public:
    DashboardBuilder(const SessionContext& session, const DashboardBounds& bounds, std::int64_t tz_offset)
        : session_(session),
          db_(session.database()),
          bounds_(bounds),
          tz_offset_(tz_offset),
          member_base_(scope_members_sql(session, dashboard_member_base())) {}

    DashboardData build() {
        const std::vector<std::string> catalogue(dashboard_widgets.begin(), dashboard_widgets.end());
        data_.widgets = allowed_widgets(session_, catalogue);
        if (granted("kpi_members")) member_counts();
        if (granted("kpi_checkins")) checkin_counts();
        if (granted("kpi_new_members")) subscription_counts();
        if (granted("kpi_expiring") || granted("list_expiring")) expiring_counts();
        if (granted("kpi_revenue_today")) revenue_today();
        if (granted("kpi_revenue_month") || granted("goal_progress")) revenue_month();
        if (granted("goal_progress")) data_.monthly_target = get_setting_i64(db_, "monthly_target", 0);
        if (granted("kpi_pos_today")) pos_sales();
        if (granted("kpi_debts") || granted("list_debts")) debt_counts();
        if (granted("chart_revenue")) data_.revenue_series = revenue_series();
        if (granted("chart_checkins")) data_.checkins_series = checkins_series();
        if (granted("heatmap_peak")) data_.heatmap = heatmap();
        if (granted("list_expiring")) {
            data_.expiring = take(query_expiring_members(db_, member_base_, bounds_));
            data_.recently_expired = take(query_recently_expired_members(db_, member_base_, bounds_));
        }
        if (granted("list_at_risk")) data_.at_risk = take(query_at_risk_members(db_, member_base_, bounds_));
        if (granted("list_debts")) data_.debts = take(query_debtor_members(db_, member_base_));
        if (granted("list_birthdays")) data_.birthdays = take(query_birthday_members(db_, member_base_, bounds_));
        if (granted("list_recent_checkins")) data_.recent_checkins = take(query_recent_checkins(session_));
        if (granted("list_low_stock")) data_.low_stock = take(query_low_stock(db_));
        if (granted("top_products")) data_.top_products = take(query_top_products(db_, bounds_));
        if (granted("packages_split")) {
            data_.packages_split = take(query_packages_split(db_, packages_split_sql(session_), bounds_.today));
        }
        // Like the member lists, the leaderboard names only members of the caller's scope.
        if (granted("leaderboard")) {
            data_.leaderboard =
                take(top_visitors(session_, bounds_.month_start, bounds_.tomorrow_start, tz_offset_, 10));
        }
        if (granted("kpi_members")) {
            data_.frozen_now =
                figure(db_,
                       "SELECT COUNT(DISTINCT member_id) FROM subscription_freezes"
                       " WHERE status IN ('active', 'scheduled') AND start_date <= ?1 AND end_date >= ?1",
                       bounds_.today);
        }
        if (granted("list_expiring")) {
            data_.low_sessions = take(query_low_session_members(db_, member_base_, bounds_));
        }
        return std::move(data_);
    }

private:
    bool granted(std::string_view widget) const { return has_permission(session_, "widget", widget); }

    std::string scoped(std::string_view sql) const { return scope_members_sql(session_, sql); }

    void member_counts() {
        data_.total_members = figure(db_, scoped("SELECT COUNT(*) FROM members"));
        data_.active_members =
            figure(db_, scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date >= ?1"), bounds_.today);
        data_.expired_members = *data_.total_members - *data_.active_members;
    }

    void checkin_counts() {
        data_.checkins_today = figure(db_, checkins_sql, bounds_.today_start, bounds_.tomorrow_start);
        data_.checkins_yesterday = figure(db_, checkins_sql, bounds_.today_start - ms_per_day, bounds_.today_start);
        data_.checkins_week = figure(db_, checkins_sql, bounds_.today_start - 6 * ms_per_day, bounds_.tomorrow_start);
        data_.inside_now = figure(db_, "SELECT COUNT(DISTINCT member_id) FROM attendance_logs WHERE timestamp >= ?1",
                                  bounds_.now - inside_window_ms);
    }

    void subscription_counts() {
        constexpr std::string_view new_sql =
            "SELECT COUNT(*) FROM subscriptions WHERE kind = 'new' AND created_at >= ?1";
        data_.new_members_today = figure(db_, new_sql, bounds_.today_start);
        data_.new_members_month = figure(db_, new_sql, bounds_.month_start);
        data_.renewals_month = figure(
            db_, "SELECT COUNT(*) FROM subscriptions WHERE kind = 'renewal' AND created_at >= ?1", bounds_.month_start);
    }

    void expiring_counts() {
        // Both ends included: eight calendar dates.
        data_.expiring7 = figure(
            db_,
            scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date >= ?1 AND subscription_end_date <= ?2"),
            bounds_.today, bounds_.in_seven_days);
        data_.expiring_today =
            figure(db_, scoped("SELECT COUNT(*) FROM members WHERE subscription_end_date = ?1"), bounds_.today);
    }

    void revenue_today() {
        data_.revenue_today = figure(db_, revenue_sql, bounds_.today_start, bounds_.tomorrow_start);
        data_.revenue_yesterday = figure(db_, revenue_sql, bounds_.today_start - ms_per_day, bounds_.today_start);
    }

    void revenue_month() {
        data_.revenue_month = figure(db_, revenue_sql, bounds_.month_start, bounds_.tomorrow_start);
        data_.revenue_last_month = figure(db_, revenue_sql, bounds_.last_month_start, bounds_.month_start);
        data_.expenses_month =
            figure(db_, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE created_at >= ?1", bounds_.month_start);
    }

    void pos_sales() {
        data_.pos_today = figure(db_, pos_sql, bounds_.today_start, bounds_.tomorrow_start);
        data_.pos_month = figure(db_, pos_sql, bounds_.month_start, bounds_.tomorrow_start);
    }

    void debt_counts() {
        data_.debts_total =
            figure(db_, scoped("SELECT COALESCE(SUM(remaining_amount), 0) FROM members WHERE remaining_amount > 0"));
        data_.debtors = figure(db_, scoped("SELECT COUNT(*) FROM members WHERE remaining_amount > 0"));
    }

    // a: revenue other than the store's, b: the store's net sales (negative on a day of refunds).
    std::vector<CompareRow> revenue_series() {
        return day_series(bounds_, revenue_series_days, [&](std::int64_t start, std::int64_t end, CompareRow& row) {
            const std::int64_t total = figure(db_, revenue_sql, start, end);
            row.b = figure(db_, pos_sql, start, end);
            row.a = difference(total, row.b);
        });
    }

    // a: check-ins, b: new subscriptions and renewals together.
    std::vector<CompareRow> checkins_series() {
        return day_series(bounds_, checkins_series_days, [&](std::int64_t start, std::int64_t end, CompareRow& row) {
            row.a = figure(db_, checkins_sql, start, end);
            row.b = figure(db_, subscriptions_sql, start, end);
        });
    }

    VisitHeatmap heatmap() {
        return take(build_attendance_analytics(db_, bounds_.today_start - heatmap_lookback_ms, bounds_.tomorrow_start,
                                               tz_offset_))
            .heatmap;
    }

    const SessionContext& session_;
    const Database& db_;
    const DashboardBounds& bounds_;
    std::int64_t tz_offset_;
    std::string member_base_;
    DashboardData data_;
};

}  // namespace

DashboardBounds dashboard_bounds(std::int64_t now, std::int64_t tz_offset_minutes) {
    DashboardBounds bounds;
    bounds.now = std::max<std::int64_t>(now, 0);
    const std::int64_t day = local_day_number(bounds.now, tz_offset_minutes);
    bounds.today_start = local_day_start(day, tz_offset_minutes);
    bounds.tomorrow_start = bounds.today_start + ms_per_day;
    bounds.today = date_from_ms(day * ms_per_day, 0);
    bounds.in_seven_days = add_days(bounds.today, 7);
    bounds.three_days_ago = add_days(bounds.today, -3);
    const int year = std::stoi(bounds.today.substr(0, 4));
    const int month = std::stoi(bounds.today.substr(5, 2));
    bounds.month_start = month_start_instant(year, month, tz_offset_minutes);
    bounds.last_month_start = month == 1 ? month_start_instant(year - 1, 12, tz_offset_minutes)
                                         : month_start_instant(year, month - 1, tz_offset_minutes);
    return bounds;
}

Result<DashboardData> get_dashboard(AppState& state, const std::string& token, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "dashboard", "view")) return *denied;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    const DashboardBounds bounds = dashboard_bounds(now_ms(), tz_offset);
    try {
        return DashboardBuilder(*session, bounds, tz_offset).build();
    } catch (const BlockFailure& failure) {
        return fail(failure.text);
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

void register_dashboard_commands(CommandTable& t) { t.add("get_dashboard", get_dashboard, {"token", "tzOffset"}); }

}  // namespace zarvo
