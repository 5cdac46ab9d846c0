// zarvo-bench: times the busiest member commands through the dispatcher on a club-scale
// database, beside the same SQL run directly, and prints how far each is from that floor.
//
//   zarvo-bench [--db FILE] [--fresh] [--runs N] [--only PREFIX]
//
// --only times just the lines whose label starts with PREFIX (for example "get_cash_report").
// The database is generated once and kept for later runs; --fresh makes a new one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "auth/session.hpp"
#include "auth/sign_in.hpp"
#include "club_generator.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "db/database.hpp"
#include "features/challenges.hpp"
#include "finance/attendance_analytics.hpp"
#include "finance/cash_report.hpp"
#include "finance/dashboard.hpp"
#include "finance/dashboard_lists.hpp"
#include "finance/expenses.hpp"
#include "finance/payment_names.hpp"
#include "finance/subscriptions_report.hpp"
#include "growth/churn_radar.hpp"
#include "finance/payments.hpp"
#include "members/attendance.hpp"
#include "members/leaderboard.hpp"
#include "members/member_list.hpp"
#include "members/members.hpp"
#include "messaging/message_logs.hpp"
#include "store/statements.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/startup.hpp"

namespace fs = std::filesystem;
using namespace zarvo;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Binds the values, steps every row and copies every column out: the least any reader does.
template <class... Values>
std::size_t run_sql(const Database& db, const std::string& sql, int columns, const Values&... values) {
    Statement statement = db.prepare(sql);
    statement.bind_all(values...);
    std::size_t seen = 0;
    while (statement.step()) {
        for (int column = 0; column < columns; ++column) {
            if (statement.is_null(column)) continue;
            seen += statement.text(column).size();
        }
    }
    return seen;
}

// What a line is held to; a zero bound is not checked. Reported, never enforced.
struct Target {
    double max_ratio = 0;
    double max_ms = 0;
    std::size_t max_bytes = 0;
};

struct Case {
    std::string label;
    std::string command;
    std::function<Json()> arguments;     // fresh arguments for each run
    std::function<void(Database&)> sql;  // the same statements, run directly
    Target target = {};
    int max_runs = 0;  // fewer runs for the lists that carry every photo; 0: as many as asked
};

// The line's bounds and whether they were met ("ratio <= 1.3, <= 15 MB: met"); empty without bounds.
std::string target_verdict(const Target& target, double ratio, double command_ms, std::size_t bytes) {
    std::vector<std::string> bounds, missed;
    const auto check = [&](bool bounded, bool within, std::string bound, const char* what) {
        if (!bounded) return;
        bounds.push_back(std::move(bound));
        if (!within) missed.push_back(what);
    };
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", target.max_ratio);
    check(target.max_ratio > 0, ratio <= target.max_ratio, std::string("ratio <= ") + number, "ratio");
    std::snprintf(number, sizeof number, "%g", target.max_ms);
    check(target.max_ms > 0, command_ms <= target.max_ms, std::string("<= ") + number + " ms", "time");
    check(target.max_bytes > 0, bytes <= target.max_bytes, "<= " + std::to_string(target.max_bytes / 1'000'000) + " MB",
          "size");
    const auto joined = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
        return text;
    };
    if (bounds.empty()) return "";
    return joined(bounds) + ": " + (missed.empty() ? "met" : "missed " + joined(missed));
}

// Files of an older generator describe a lighter club than today's: members without a
// photo, a ledger kept by the owner alone with no shift ever closed, a shop that never sold, or
// a send log of a tenth of today's size, or a club without classes and families, without
// private sessions, challenges or a staff clock, or whose members have no face prints, or a
// club without leads and referrals, or without day passes, or whose photos were random bytes
// that no screen could show (a JPEG's data begins "/9j/" in base64).
bool made_by_current_generator(const fs::path& path) {
    Database db(path.string());
    Statement statement = db.prepare(
        "SELECT NOT EXISTS (SELECT 1 FROM members WHERE photo IS NULL)"
        "   AND (SELECT photo FROM members ORDER BY rowid LIMIT 1) LIKE 'data:image/jpeg;base64,/9j/%'"
        "   AND EXISTS (SELECT 1 FROM shift_closings)"
        "   AND EXISTS (SELECT 1 FROM orders)"
        "   AND (SELECT MAX(id) FROM message_logs) >= 200000"
        "   AND EXISTS (SELECT 1 FROM class_bookings)"
        "   AND EXISTS (SELECT 1 FROM family_groups)"
        "   AND EXISTS (SELECT 1 FROM pt_sessions)"
        "   AND EXISTS (SELECT 1 FROM challenges)"
        "   AND EXISTS (SELECT 1 FROM staff_attendance)"
        "   AND EXISTS (SELECT 1 FROM members WHERE face_descriptor IS NOT NULL)"
        "   AND EXISTS (SELECT 1 FROM leads)"
        "   AND EXISTS (SELECT 1 FROM referrals)"
        "   AND EXISTS (SELECT 1 FROM day_passes)");
    statement.expect_row();
    return statement.boolean(0);
}

std::string string_column(const Database& db, const std::string& sql) {
    Statement statement = db.prepare(sql);
    statement.expect_row();
    return statement.text(0);
}

// Fetches every column of the current row in its own storage class (an integer as an integer,
// a text without a copy): the least a reader of the row does.
std::int64_t read_row_typed(const Statement& statement) {
    std::int64_t seen = 0;
    for (int column = 0; column < statement.column_count(); ++column) {
        switch (statement.column_type(column)) {
            case SQLITE_INTEGER: seen += statement.int64(column); break;
            case SQLITE_NULL: break;
            default: seen += static_cast<std::int64_t>(statement.text_view(column).size());
        }
    }
    return seen;
}

// Binds the values and reads every row with `read_row_typed`.
template <class... Values>
std::int64_t run_sql_typed(const Database& db, std::string_view sql, const Values&... values) {
    Statement statement = db.prepare(sql);
    statement.bind_all(values...);
    std::int64_t seen = 0;
    while (statement.step()) seen += read_row_typed(statement);
    return seen;
}

// What a member's streak and badges read: every visit in time order, the member's start and the
// weekly minimum.
void achievements_sql(const Database& d, const std::string& member_id) {
    run_sql_typed(d, "SELECT timestamp FROM attendance_logs WHERE member_id = ?1 ORDER BY timestamp", member_id);
    run_sql_typed(d, "SELECT COALESCE(created_at, 0) FROM members WHERE id = ?1", member_id);
    run_sql_typed(d, "SELECT value FROM settings WHERE key = ?1", std::string("streak_min_visits"));
}

// A check-in's statements: the member, a running freeze and the last visit, the visit written
// and committed, the member's counts, the badge step's reads (twice: now and before this visit),
// then the standing in the challenge in force today (its row, the member's visits in its window,
// the member's visits today).
void checkin_sql(Database& d, const std::string& member_id, const std::string& user_id) {
    const std::int64_t now = now_ms();
    const std::string today = date_from_ms(now, club_offset_minutes);
    run_sql(d, std::string("SELECT ") + member_columns + " FROM members m WHERE m.id = ?1", 26, member_id);
    Transaction transaction(d);
    run_sql(d,
            "SELECT id FROM subscription_freezes WHERE member_id = ?1 AND status IN ('active', "
            "'scheduled') AND start_date <= ?2 AND end_date >= ?2 LIMIT 1",
            1, member_id, today);
    run_sql(d, "SELECT MAX(timestamp) FROM attendance_logs WHERE member_id = ?1", 1, member_id);
    d.execute("INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, ?3, ?4)", member_id,
              now, "barcode", user_id);
    transaction.commit();
    run_sql(d, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1", 1, member_id);
    run_sql(d, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2", 1, member_id,
            now - 30 * ms_per_day);
    achievements_sql(d, member_id);
    achievements_sql(d, member_id);

    Statement in_force = d.prepare(
        "SELECT title, target, start_date, end_date FROM challenges WHERE start_date <= ?1 AND end_date >= ?1 "
        "ORDER BY start_date DESC LIMIT 1");
    in_force.bind_all(today);
    if (!in_force.step()) return;
    read_row_typed(in_force);
    const ChallengeWindow window = challenge_window(in_force.text(2), in_force.text(3));
    run_sql_typed(d,
                  "SELECT timestamp FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2 AND timestamp < ?3 "
                  "ORDER BY timestamp",
                  member_id, window.from, window.to);
    const std::int64_t today_start = *parse_date_ms(today, club_offset_minutes);
    run_sql_typed(d, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2 AND timestamp < ?3",
                  member_id, today_start, today_start + ms_per_day);
}

// The challenges page's statements: the newest 24 challenges, every member's name, phone and
// gender, and each challenge's visits in time order.
void challenges_sql(const Database& db) {
    std::vector<ChallengeWindow> windows;
    {
        Statement challenges = db.prepare(
            "SELECT id, title, target, start_date, end_date, prize FROM challenges ORDER BY start_date DESC LIMIT 24");
        while (challenges.step()) {
            read_row_typed(challenges);
            windows.push_back(challenge_window(challenges.text_view(3), challenges.text_view(4)));
        }
    }
    run_sql_typed(db, "SELECT id, full_name, phone_number, gender FROM members");
    for (const ChallengeWindow& window : windows) {
        run_sql_typed(db,
                      "SELECT member_id, timestamp FROM attendance_logs INDEXED BY idx_attendance_ts_member_user "
                      "WHERE timestamp >= ?1 AND timestamp < ?2 ORDER BY timestamp",
                      window.from, window.to);
    }
}

// The payout card's statements: the active trainers, every trainer's private sessions in
// [from, to) in one grouped pass, then each active trainer's classes and class places.
void trainer_payouts_sql(const Database& db, std::int64_t from, std::int64_t to) {
    std::vector<std::string> trainers;
    {
        Statement statement = db.prepare(
            "SELECT id, full_name, COALESCE(commission_pct, 0), COALESCE(pt_rate, 0), COALESCE(monthly_salary, 0) "
            "FROM trainers WHERE active = 1 ORDER BY full_name");
        while (statement.step()) {
            read_row_typed(statement);
            trainers.push_back(statement.text(0));
        }
    }
    run_sql_typed(db,
                  "SELECT trainer_id, COUNT(*), COALESCE(SUM(amount), 0), COALESCE(SUM(commission), 0) FROM pt_sessions "
                  "WHERE created_at >= ?1 AND created_at < ?2 GROUP BY trainer_id",
                  from, to);
    for (const std::string& trainer : trainers) {
        run_sql_typed(db, "SELECT COUNT(*) FROM classes WHERE trainer_id = ?1 AND start_ts >= ?2 AND start_ts < ?3",
                      trainer, from, to);
        run_sql_typed(db,
                      "SELECT COUNT(*) FROM class_bookings b JOIN classes k ON k.id = b.class_id WHERE k.trainer_id = "
                      "?1 AND k.start_ts >= ?2 AND k.start_ts < ?3 AND b.status IN ('booked', 'attended')",
                      trainer, from, to);
    }
}

// The cash report's own statements for [from, to), one user or every user: its payments and
// expenses as listed, the visits in time order and the period's new members and renewals, with
// the payments' member and staff names read as the report reads them.
void cash_report_sql(const Database& db, std::int64_t from, std::int64_t to, const std::optional<std::string>& user) {
    const CashReportStatements& statements = cash_report_statements();
    const std::int64_t filtered = user ? 1 : 0;
    {
        PaymentNames names(db);
        Statement payments = db.prepare(statements.payments);
        payments.bind_all(from, to, filtered, user);
        while (payments.step()) {
            read_row_typed(payments);
            if (!payments.is_null(1)) names.member(payments.text_view(1));
            if (!payments.is_null(8)) names.user(payments.text_view(8));
        }
    }
    for (const std::string* sql : {&statements.expenses, &statements.visits, &statements.subscriptions}) {
        run_sql_typed(db, *sql, from, to, filtered, user);
    }
}

// The fifteen members who came most in [from, to), most first, as the analysis ranks them:
// the members its floor looks up.
std::vector<std::string> top_visitor_ids(const Database& db, std::int64_t from, std::int64_t to) {
    Statement statement = db.prepare(
        "SELECT member_id FROM attendance_logs WHERE timestamp >= ?1 AND timestamp < ?2\n"
        " GROUP BY member_id ORDER BY COUNT(*) DESC, MAX(timestamp) DESC, member_id LIMIT 15");
    statement.bind_all(from, to);
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

// The attendance analysis's statements: the period's visits in time order, then the member
// row of each of the period's fifteen most frequent visitors.
void attendance_analytics_sql(const Database& db, std::int64_t from, std::int64_t to,
                              const std::vector<std::string>& top_visitors) {
    const AttendanceAnalyticsStatements& statements = attendance_analytics_statements();
    run_sql_typed(db, statements.visits, from, to);
    Statement lookup = db.prepare(statements.member);
    for (const std::string& member : top_visitors) {
        lookup.reset();
        lookup.bind_all(member);
        while (lookup.step()) read_row_typed(lookup);
    }
}

// The subscriptions report's statements: the period's subscription rows, newest first, and the
// members' standing as of today.
void subscriptions_report_sql(const Database& db, std::int64_t from, std::int64_t to, const std::string& today) {
    const SubscriptionsReportStatements& statements = subscriptions_report_statements();
    run_sql_typed(db, statements.rows_head + statements.rows_order, from, to);
    run_sql_typed(db, statements.members, today);
}

// The dashboard's statements for one session with every widget granted, bound as the builder
// binds them: its figures, the three series, the heat map's visits, the member lists (the
// recent check-ins walked newest visit first until twelve members in scope), the store's lists,
// the packages split and the leaderboard (without its photos, as the dashboard reads it).
void dashboard_sql(const Database& db, const DashboardStatements& s, const std::string& leaderboard,
                   std::int64_t tz_offset) {
    const DashboardBounds b = dashboard_bounds(now_ms(), tz_offset);
    const std::int64_t day = ms_per_day;
    run_sql_typed(db, s.total_members);
    run_sql_typed(db, s.active_members, b.today);
    run_sql_typed(db, s.checkins, b.today_start, b.tomorrow_start);
    run_sql_typed(db, s.checkins, b.today_start - day, b.today_start);
    run_sql_typed(db, s.checkins, b.today_start - 6 * day, b.tomorrow_start);
    run_sql_typed(db, s.inside_now, b.now - inside_window_ms);
    run_sql_typed(db, s.new_members, b.today_start, b.tomorrow_start);
    run_sql_typed(db, s.new_members, b.month_start, b.tomorrow_start);
    run_sql_typed(db, s.renewals, b.month_start, b.tomorrow_start);
    run_sql_typed(db, s.expiring7, b.today, b.in_seven_days);
    run_sql_typed(db, s.expiring_today, b.today);
    run_sql_typed(db, s.revenue, b.today_start, b.tomorrow_start);
    run_sql_typed(db, s.revenue, b.today_start - day, b.today_start);
    run_sql_typed(db, s.revenue, b.month_start, b.tomorrow_start);
    run_sql_typed(db, s.revenue, b.last_month_start, b.month_start);
    run_sql_typed(db, s.expenses, b.month_start);
    run_sql_typed(db, s.pos, b.today_start, b.tomorrow_start);
    run_sql_typed(db, s.pos, b.month_start, b.tomorrow_start);
    run_sql_typed(db, s.debts_total);
    run_sql_typed(db, s.debtors);
    const std::int64_t revenue_from = series_first_day_start(b, revenue_series_days);
    const std::int64_t checkins_from = series_first_day_start(b, checkins_series_days);
    run_sql_typed(db, s.revenue_series, revenue_from, b.tomorrow_start);
    run_sql_typed(db, s.checkins_series, checkins_from, b.tomorrow_start);
    run_sql_typed(db, s.subscriptions_series, checkins_from, b.tomorrow_start);
    run_sql_typed(db, attendance_analytics_statements().visits, b.today_start - heatmap_lookback_ms, b.tomorrow_start);
    const DashboardListStatements& lists = s.lists;
    run_sql_typed(db, lists.expiring, b.today, b.in_seven_days);
    run_sql_typed(db, lists.recently_expired, b.three_days_ago, b.today);
    run_sql_typed(db, lists.at_risk, b.today, at_risk_cutoff(db, b));
    run_sql_typed(db, lists.debtors);
    run_sql_typed(db, lists.birthdays, month_and_day(b.today));
    {
        Statement visits = db.prepare(lists.recent_visits);
        Statement member = db.prepare(lists.recent_member);
        for (std::size_t found = 0; found < recent_checkins_limit && visits.step();) {
            member.reset();
            member.bind_all(visits.text_view(0), visits.int64(1));
            if (member.step()) {
                read_row_typed(member);
                ++found;
            }
        }
    }
    run_sql_typed(db, lists.low_stock);
    run_sql_typed(db, lists.top_products, b.month_start);
    run_sql_typed(db, lists.packages_split, b.today);
    run_sql_typed(db, leaderboard, b.month_start, b.tomorrow_start, tz_offset * 60, dashboard_leaderboard_size);
    run_sql_typed(db, s.frozen_now, b.today);
    run_sql_typed(db, lists.low_sessions, get_setting_i64(db, "low_sessions_alert", 2), b.today);
}

// A manager who sees the club's women only and is granted every permission, every widget
// included; made once in the file.
std::string female_manager(Database& db) {
    const std::string id = "bench-female-manager", role = "bench-female-manager-role";
    Statement known = db.prepare("SELECT 1 FROM users WHERE id = ?1");
    known.bind_all(id);
    if (known.step()) return id;
    Transaction transaction(db);
    db.execute(
        "INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin, gender_scope)"
        " VALUES (?1, 'manager.women@club.bench', 'Women''s floor manager', '!', 1, ?2, 0, 'female')",
        id, now_ms());
    db.execute("INSERT INTO roles (id, name, description, created_at) VALUES (?1, 'Women''s floor manager', NULL, ?2)",
               role, now_ms());
    db.execute("INSERT INTO role_permissions (role_id, permission_id) SELECT ?1, id FROM permissions", role);
    db.execute("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", id, role);
    transaction.commit();
    return id;
}

// The ids the statement gives in its first column, in order.
template <class... Values>
std::vector<std::string> id_column(const Database& db, std::string_view sql, const Values&... values) {
    Statement statement = db.prepare(sql);
    statement.bind_all(values...);
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

// A class's places in queue order, as the classes page lists them.
constexpr std::string_view class_bookings_sql =
    "SELECT b.member_id, m.full_name, m.phone_number, m.gender, b.status, b.created_at "
    "FROM class_bookings b LEFT JOIN members m ON m.id = b.member_id "
    "WHERE b.class_id = ?1 AND b.status != 'cancelled' ORDER BY b.created_at, b.rowid";

// Two classes far in the future that the booking lines use, one for the command and one for its
// floor, both full (`capacity` booked) with five members queued, the same members in the same
// order: every booking joins the queue and every cancellation moves the first in line up.
// Remade on every run, so each run starts from the same state.
std::pair<std::string, std::string> full_bench_classes(Database& db, const std::vector<std::string>& members,
                                                       std::int64_t capacity) {
    const std::string command_class = "bench-class-command", floor_class = "bench-class-floor";
    // 1 January 2100, 18:00 at the club.
    const std::int64_t starts = 4'102'444'800'000 - club_offset_minutes * 60'000 + 18 * 3'600'000;
    Transaction transaction(db);
    for (const std::string& id : {command_class, floor_class}) {
        db.execute("DELETE FROM class_bookings WHERE class_id = ?1", id);
        db.execute("INSERT OR REPLACE INTO classes (id, title, trainer_id, start_ts, duration_min, capacity, price, "
                   "note, created_at) VALUES (?1, 'Bench spinning', NULL, ?2, 60, ?3, 0, NULL, ?4)",
                   id, starts, capacity, now_ms());
        for (std::size_t i = 0; i < members.size(); ++i) {
            db.execute("INSERT INTO class_bookings (id, class_id, member_id, status, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                       id + "-" + std::to_string(i), id, members[i],
                       static_cast<std::int64_t>(i) < capacity ? "booked" : "waitlist", static_cast<std::int64_t>(i + 1));
        }
    }
    transaction.commit();
    return {command_class, floor_class};
}

// `book_class`'s statements for a member joining a class.
void book_class_sql(Database& db, const std::string& class_id, const std::string& member_id) {
    run_sql_typed(db, "SELECT capacity FROM classes WHERE id = ?1", class_id);
    run_sql_typed(db, "SELECT status FROM class_bookings WHERE class_id = ?1 AND member_id = ?2", class_id, member_id);
    const std::string_view spots =
        "SELECT COALESCE(SUM(status IN ('booked', 'attended')), 0), COALESCE(SUM(status = 'waitlist'), 0) "
        "FROM class_bookings WHERE class_id = ?1";
    run_sql_typed(db, spots, class_id);
    db.execute("INSERT INTO class_bookings (id, class_id, member_id, status, created_at) VALUES (?1, ?2, ?3, 'waitlist', ?4) "
               "ON CONFLICT (class_id, member_id) DO UPDATE SET status = excluded.status, created_at = excluded.created_at",
               new_id(), class_id, member_id, now_ms());
    run_sql_typed(db, spots, class_id);
}

// `cancel_class_booking`'s statements for a member holding a spot in a full class with a queue:
// the spot is given up and the first in line takes it, whose row is read back.
void cancel_class_booking_sql(Database& db, const std::string& class_id, const std::string& member_id) {
    run_sql_typed(db, "SELECT capacity FROM classes WHERE id = ?1", class_id);
    run_sql_typed(db, "SELECT status FROM class_bookings WHERE class_id = ?1 AND member_id = ?2", class_id, member_id);
    Transaction transaction(db);
    db.execute("UPDATE class_bookings SET status = 'cancelled' WHERE class_id = ?1 AND member_id = ?2", class_id,
               member_id);
    run_sql_typed(db,
                  "SELECT COALESCE(SUM(status IN ('booked', 'attended')), 0), COALESCE(SUM(status = 'waitlist'), 0) "
                  "FROM class_bookings WHERE class_id = ?1",
                  class_id);
    const std::vector<std::string> next = id_column(
        db, "SELECT member_id FROM class_bookings WHERE class_id = ?1 AND status = 'waitlist' ORDER BY created_at, rowid "
            "LIMIT 1", class_id);
    if (!next.empty()) {
        db.execute("UPDATE class_bookings SET status = 'booked' WHERE class_id = ?1 AND member_id = ?2", class_id,
                   next.front());
    }
    run_sql_typed(db, class_bookings_sql, class_id);
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path db_path = fs::path(ZARVO_BENCH_DATA_DIR) / "club-scale.db";
    bool fresh = false;
    int runs = 15;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) {
            db_path = argv[++i];
        } else if (!std::strcmp(argv[i], "--fresh")) {
            fresh = true;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::cerr << "usage: zarvo-bench [--db FILE] [--fresh] [--runs N] [--only PREFIX]\n";
            return 2;
        }
    }
    try {
        if (fresh) fs::remove(db_path);
        if (fs::exists(db_path) && !made_by_current_generator(db_path)) {
            std::cout << "The club-scale file was made by an older generator; making it again.\n";
            fs::remove(db_path);
        }
        if (!fs::exists(db_path)) {
            fs::create_directories(db_path.parent_path());
            std::cout << "Generating a club-scale database at " << db_path.filename() << " ..." << std::flush;
            const double took = milliseconds_of([&] { bench::generate_club_database(db_path, bench::ClubScale{}); });
            std::cout << " " << static_cast<int>(took / 1000) << " s\n";
        }
        auto opened = open_app_state(db_path);
        if (!opened) {
            std::cerr << "cannot open: " << opened.error() << "\n";
            return 1;
        }
        AppState& state = **opened;
        Database& db = state.db;
        const std::string admin_id = string_column(db, "SELECT id FROM users WHERE email = 'owner@club.bench'");
        const std::string token = start_session(db, admin_id).token;
        // No cool-down, so every timed check-in writes its visit (a repeated run would otherwise meet
        // the members of the last run inside the cool-down and time the duplicate path).
        db.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('checkin_cooldown_min', '0')");

        const std::int64_t now = now_ms();
        const std::string today = date_from_ms(now, club_offset_minutes);
        const std::int64_t today_start = *parse_date_ms(today, club_offset_minutes);
        const std::int64_t yesterday_start = today_start - ms_per_day;
        const std::int64_t month_start = *parse_date_ms(today.substr(0, 8) + "01", club_offset_minutes);
        const std::int64_t year_start = *parse_date_ms(today.substr(0, 5) + "01-01", club_offset_minutes);
        const std::int64_t tomorrow_start = today_start + ms_per_day;
        // The receptionist who took the most payments this month (the owner on a file without staff).
        std::string receptionist = admin_id;
        {
            Statement statement = db.prepare(
                "SELECT user_id FROM payments WHERE created_at >= ?1 AND user_id IS NOT NULL AND user_id <> ?2\n"
                " GROUP BY user_id ORDER BY COUNT(*) DESC LIMIT 1");
            statement.bind_all(month_start, admin_id);
            if (statement.step()) receptionist = statement.text(0);
        }
        const auto cash_report_args = [&](std::int64_t from, const std::optional<std::string>& user) {
            Json arguments = {{"token", token}, {"from", from}, {"to", tomorrow_start}, {"tzOffset", club_offset_minutes}};
            if (user) arguments["userId"] = *user;
            return arguments;
        };
        const Target cash_report_target{1.3, 200, 0};
        const Target report_target{1.3, 200, 0};
        const auto report_args = [&](std::int64_t from) {
            return Json{{"token", token}, {"from", from}, {"to", tomorrow_start}, {"tzOffset", club_offset_minutes}};
        };
        // The dashboard's statements as the owner's and a women-only manager's sessions make them.
        const std::string manager_token = start_session(db, female_manager(db)).token;
        // A session holds the database's lock while it lives: the texts are taken and it is let go.
        const auto statements_of = [&](const std::string& session_token) {
            auto session = require_session(state, session_token);
            if (!session) throw std::runtime_error(session.error());
            return std::pair{dashboard_statements(*session), top_visitors_sql(*session, false)};
        };
        const auto [owner_dashboard, owner_leaderboard] = statements_of(token);
        const auto [manager_dashboard, manager_leaderboard] = statements_of(manager_token);
        const std::string regular = string_column(
            db, "SELECT member_id FROM attendance_logs GROUP BY member_id ORDER BY COUNT(*) DESC LIMIT 1");
        const std::string phone = string_column(db, "SELECT phone_number FROM members ORDER BY created_at LIMIT 1 OFFSET 15000");
        const std::string card = string_column(db, "SELECT qr_code FROM members ORDER BY created_at LIMIT 1 OFFSET 9000");
        // Each check-in is a different member, so every run records a visit (no duplicates).
        std::vector<std::string> arrivals;
        {
            Statement statement = db.prepare(
                "SELECT id FROM members WHERE sessions_total = 0 AND blocked = 0 ORDER BY created_at DESC LIMIT ?1");
            statement.bind_all(static_cast<std::int64_t>(4 * runs + 8));
            while (statement.step()) arrivals.push_back(statement.text(0));
        }
        std::size_t next_arrival = 0;
        const auto arrival = [&] { return arrivals.at(next_arrival++ % arrivals.size()); };

        // Photographed members in turn, so each photo read is a different row.
        std::vector<std::string> photographed;
        {
            Statement statement = db.prepare(
                "SELECT id FROM members WHERE photo IS NOT NULL ORDER BY created_at LIMIT ?1");
            statement.bind_all(static_cast<std::int64_t>(runs + 8));
            while (statement.step()) photographed.push_back(statement.text(0));
        }
        std::size_t next_photo = 0;
        const auto photo_owner = [&] { return photographed.at(next_photo++ % photographed.size()); };
        const std::int64_t day_list_start = yesterday_start, day_list_end = yesterday_start + ms_per_day - 1;

        const std::string lookup_sql = std::string("SELECT ") + member_columns +
                                       " FROM members m WHERE (m.qr_code = ?1 OR m.id = ?1 OR m.phone_number = ?1) LIMIT 1";

        std::vector<Case> cases = {
            {"get_members", "get_members", [&] { return Json{{"token", token}}; },
             [&](Database& d) { run_sql(d, member_list_sql(true, ""), 30, now - 30 * ms_per_day, today); },
             Target{}, 3},
            {"get_members (no photos)", "get_members", [&] { return Json{{"token", token}, {"withPhotos", false}}; },
             [&](Database& d) { run_sql(d, member_list_sql(false, ""), 30, now - 30 * ms_per_day, today); },
             Target{1.3, 0, 15'000'000}, std::max(3, runs / 3)},
            {"get_member_photo", "get_member_photo",
             [&] { return Json{{"token", token}, {"memberId", photo_owner()}}; },
             [&](Database& d) { run_sql(d, "SELECT photo FROM members WHERE id = ?1", 1, photo_owner()); },
             Target{0, 1.0, 0}},
            {"get_member_by_qr (card)", "get_member_by_qr", [&] { return Json{{"token", token}, {"code", card}}; },
             [&](Database& d) { run_sql(d, lookup_sql, 26, card); }},
            {"get_member_by_qr (phone)", "get_member_by_qr", [&] { return Json{{"token", token}, {"code", phone}}; },
             [&](Database& d) { run_sql(d, lookup_sql, 26, phone); }},
            {"log_checkin", "log_checkin",
             [&] { return Json{{"token", token}, {"memberId", arrival()}, {"method", "barcode"}}; },
             [&](Database& d) { checkin_sql(d, arrival(), admin_id); }},
            {"get_daily_attendance", "get_daily_attendance",
             [&] { return Json{{"token", token}, {"startTimestamp", day_list_start}, {"endTimestamp", day_list_end}}; },
             [&](Database& d) { run_sql(d, daily_attendance_sql(true, ""), 9, day_list_start, day_list_end); }},
            {"get_daily_attendance (no photos)", "get_daily_attendance",
             [&] {
                 return Json{{"token", token}, {"startTimestamp", day_list_start}, {"endTimestamp", day_list_end},
                             {"withPhotos", false}};
             },
             [&](Database& d) { run_sql(d, daily_attendance_sql(false, ""), 9, day_list_start, day_list_end); },
             Target{1.3, 0, 0}},
            {"get_leaderboard", "get_leaderboard",
             [&] {
                 return Json{{"token", token}, {"from", month_start}, {"to", today_start + ms_per_day},
                             {"tzOffset", 120}, {"limit", 10}};
             },
             [&](Database& d) {
                 run_sql(d,
                         "SELECT m.id, m.full_name, m.phone_number, m.photo, v.visits, v.days, v.last_visit FROM "
                         "(SELECT a.member_id, COUNT(*) AS visits, COUNT(DISTINCT date(a.timestamp / 1000 + ?3, "
                         "'unixepoch')) AS days, MAX(a.timestamp) AS last_visit FROM attendance_logs a JOIN members m "
                         "ON m.id = a.member_id WHERE a.timestamp >= ?1 AND a.timestamp < ?2 GROUP BY a.member_id "
                         "ORDER BY days DESC, visits DESC, last_visit ASC LIMIT ?4) v JOIN members m ON m.id = "
                         "v.member_id ORDER BY v.days DESC, v.visits DESC, v.last_visit ASC",
                         7, month_start, today_start + ms_per_day, std::int64_t{7200}, std::int64_t{10});
             }},
            {"get_member_timeline", "get_member_timeline",
             [&] { return Json{{"token", token}, {"memberId", regular}}; },
             [&](Database& d) {
                 run_sql(d, std::string(subscription_row_select) + " WHERE s.member_id = ?1 ORDER BY s.created_at DESC",
                         18, regular);
                 run_sql(d,
                         "SELECT p.id, p.member_id, COALESCE(m.full_name, p.member_name), p.kind, p.amount, p.method, "
                         "p.note, p.ref_id, p.user_id, u.full_name, p.created_at FROM payments p LEFT JOIN members m "
                         "ON m.id = p.member_id LEFT JOIN users u ON u.id = p.user_id WHERE p.member_id = ?1 ORDER BY "
                         "p.created_at DESC",
                         11, regular);
                 run_sql(d, "SELECT timestamp FROM attendance_logs WHERE member_id = ?1 ORDER BY timestamp DESC LIMIT 400",
                         1, regular);
                 run_sql(d,
                         "SELECT l.id, l.member_id, l.member_name, l.phone, l.template_title, l.body, u.full_name, "
                         "l.created_at FROM message_logs l LEFT JOIN users u ON u.id = l.user_id WHERE l.member_id = ?1 "
                         "ORDER BY l.created_at DESC LIMIT 50",
                         8, regular);
             }},
            {"get_active_freezes", "get_active_freezes", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql(d,
                         "SELECT f.id, f.member_id, m.full_name, f.start_date, f.end_date, f.days, f.reason, f.status, "
                         "u.full_name, f.created_at FROM subscription_freezes f LEFT JOIN members m ON m.id = "
                         "f.member_id LEFT JOIN users u ON u.id = f.user_id WHERE f.status IN ('active', 'scheduled') "
                         "AND f.end_date >= ?1 ORDER BY f.end_date ASC",
                         10, today);
             }},
            {"get_cash_report (today)", "get_cash_report", [&] { return cash_report_args(today_start, std::nullopt); },
             [&](Database& d) { cash_report_sql(d, today_start, tomorrow_start, std::nullopt); }, cash_report_target},
            {"get_cash_report (this month)", "get_cash_report",
             [&] { return cash_report_args(month_start, std::nullopt); },
             [&](Database& d) { cash_report_sql(d, month_start, tomorrow_start, std::nullopt); }, cash_report_target},
            {"get_cash_report (this year)", "get_cash_report", [&] { return cash_report_args(year_start, std::nullopt); },
             [&](Database& d) { cash_report_sql(d, year_start, tomorrow_start, std::nullopt); }, cash_report_target},
            {"get_cash_report (month, one user)", "get_cash_report",
             [&] { return cash_report_args(month_start, receptionist); },
             [&](Database& d) { cash_report_sql(d, month_start, tomorrow_start, receptionist); }, cash_report_target},
            {"get_attendance_analytics (30 days)", "get_attendance_analytics",
             [&] { return report_args(tomorrow_start - 30 * ms_per_day); },
             [&, top = top_visitor_ids(db, tomorrow_start - 30 * ms_per_day, tomorrow_start)](Database& d) {
                 attendance_analytics_sql(d, tomorrow_start - 30 * ms_per_day, tomorrow_start, top);
             },
             report_target},
            {"get_attendance_analytics (this year)", "get_attendance_analytics",
             [&] { return report_args(year_start); },
             [&, top = top_visitor_ids(db, year_start, tomorrow_start)](Database& d) {
                 attendance_analytics_sql(d, year_start, tomorrow_start, top);
             },
             report_target},
            {"get_subscriptions_report (this month)", "get_subscriptions_report",
             [&] { return report_args(month_start); },
             [&](Database& d) { subscriptions_report_sql(d, month_start, tomorrow_start, today); }, report_target},
            {"get_subscriptions_report (this year)", "get_subscriptions_report",
             [&] { return report_args(year_start); },
             [&](Database& d) { subscriptions_report_sql(d, year_start, tomorrow_start, today); }, report_target},
            {"get_dashboard (owner)", "get_dashboard", [&] { return Json{{"token", token}, {"tzOffset", club_offset_minutes}}; },
             [&](Database& d) { dashboard_sql(d, owner_dashboard, owner_leaderboard, club_offset_minutes); },
             report_target},
            {"get_dashboard (female manager)", "get_dashboard",
             [&] { return Json{{"token", manager_token}, {"tzOffset", club_offset_minutes}}; },
             [&](Database& d) { dashboard_sql(d, manager_dashboard, manager_leaderboard, club_offset_minutes); },
             report_target},
        };

        // The store, as the till and the stock keeper use it. The statements are the commands' own,
        // bound the same way. The checkout writes an order each run, so it comes last and leaves the
        // other lines' figures alone.
        const Target store_target{1.3, 200, 0};
        const auto inventory_report_sql = [&](Database& d, std::int64_t from) {
            run_sql_typed(d, store_sql::inventory_lines, from, tomorrow_start);
            for (const char* status : {"completed", "refunded"}) {
                run_sql_typed(d, store_sql::orders_count_by_status, from, tomorrow_start, std::string(status));
            }
        };
        // The newest 5,000 orders of the period, each with its lines read beside it.
        const auto orders_sql = [&](Database& d, std::int64_t from) {
            Statement orders = d.prepare(store_sql::orders_listing);
            orders.bind_all(from, tomorrow_start, store_sql::max_listed_orders);
            Statement lines = d.prepare(store_sql::order_lines);
            lines.bind_all(from, tomorrow_start);
            bool line_waiting = lines.step();
            while (orders.step()) {
                read_row_typed(orders);
                const std::string_view id = orders.text_view(0);
                while (line_waiting && lines.text_view(0) == id) {
                    read_row_typed(lines);
                    line_waiting = lines.step();
                }
            }
        };
        const auto store_args = [&](std::int64_t from) {
            return Json{{"token", token}, {"from", from}, {"to", tomorrow_start}};
        };
        // A member with points to spend buys three of the best-stocked goods.
        const std::string spender = string_column(db, "SELECT id FROM members ORDER BY total_loyalty_points DESC LIMIT 1");
        std::vector<std::string> shelf;
        {
            Statement statement =
                db.prepare("SELECT id FROM products WHERE active = 1 ORDER BY stock_quantity DESC LIMIT 3");
            while (statement.step()) shelf.push_back(statement.text(0));
        }
        const std::int64_t movements_from = tomorrow_start - 60 * ms_per_day;
        const std::vector<Case> store_cases = {
            {"store get_products", "get_products", [&] { return Json{{"token", token}}; },
             [&](Database& d) { run_sql_typed(d, store_sql::products_listing, now_ms() - 30 * ms_per_day); }, store_target},
            {"store get_inventory_report (this month)", "get_inventory_report", [&] { return store_args(month_start); },
             [&](Database& d) { inventory_report_sql(d, month_start); }, store_target},
            {"store get_inventory_report (this year)", "get_inventory_report", [&] { return store_args(year_start); },
             [&](Database& d) { inventory_report_sql(d, year_start); }, store_target},
            {"store get_orders (today)", "get_orders", [&] { return store_args(today_start); },
             [&](Database& d) { orders_sql(d, today_start); }, store_target},
            {"store get_orders (this month)", "get_orders", [&] { return store_args(month_start); },
             [&](Database& d) { orders_sql(d, month_start); }, store_target},
            {"store get_orders (this year, capped)", "get_orders", [&] { return store_args(year_start); },
             [&](Database& d) { orders_sql(d, year_start); }, store_target},
            {"store get_stock_movements (60 days)", "get_stock_movements",
             [&] { return Json{{"token", token}, {"from", movements_from}, {"to", tomorrow_start}}; },
             [&](Database& d) {
                 run_sql_typed(d, store_sql::stock_movements_listing, movements_from, tomorrow_start, std::string(),
                               store_sql::max_listed_movements);
             },
             store_target},
            // Its floor is the reads the sale starts with; the writes are what the 10 ms bound is for.
            {"store checkout (3 lines, points)", "checkout",
             [&] {
                 Json items = Json::array();
                 for (const std::string& product : shelf) items.push_back(Json{{"productId", product}, {"quantity", 1}});
                 return Json{{"token", token},
                             {"req", Json{{"memberId", spender}, {"items", items}, {"loyaltyPointsToUse", 50},
                                          {"paymentMethod", "cash"}}}};
             },
             [&](Database& d) {
                 run_sql_typed(d, "SELECT full_name, total_loyalty_points FROM members WHERE id = ?1", spender);
                 for (const std::string& product : shelf) {
                     run_sql_typed(d, "SELECT name, price, cost_price, stock_quantity, tax_applicable FROM products "
                                      "WHERE id = ?1",
                                   product);
                 }
             },
             Target{0, 10, 0}},
        };
        cases.insert(cases.end(), store_cases.begin(), store_cases.end());

        // The messages page and today's messages in the top bar, which every signed-in page reads.
        const Target messaging_target{1.3, 50, 0};
        const std::vector<Case> messaging_cases = {
            {"messaging get_messaged_today", "get_messaged_today",
             [&] { return Json{{"token", token}, {"tzOffset", club_offset_minutes}}; },
             [&](Database& d) {
                 run_sql_typed(d, messaged_since_select, today_start);
             },
             messaging_target},
            {"messaging get_message_logs (500)", "get_message_logs",
             [&] { return Json{{"token", token}, {"limit", 500}}; },
             [&](Database& d) {
                 run_sql_typed(d, std::string(message_log_select) + " ORDER BY l.created_at DESC LIMIT ?1",
                               std::int64_t{500});
             },
             messaging_target},
            {"messaging get_templates", "get_templates", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d, "SELECT id, category, title, body, is_system, created_at FROM message_templates "
                                  "ORDER BY category, created_at");
             },
             messaging_target},
        };
        cases.insert(cases.end(), messaging_cases.begin(), messaging_cases.end());

        // The club features as the desk uses them: this week's classes, a booking into a full class
        // and a cancellation that moves the queue, the lockers, the gift cards and the families.
        const Target features_target{1.3, 0, 0};
        const Target booking_target{1.3, 5, 0};
        const std::int64_t days_since_saturday = ((today_start + club_offset_minutes * 60'000) / ms_per_day + 5) % 7;
        const std::int64_t week_start = today_start - days_since_saturday * ms_per_day;
        const std::int64_t week_end = week_start + 7 * ms_per_day;
        // Members of neither bench class: the ones who fill them, then the ones who book.
        const std::int64_t class_capacity = std::max(20, runs);
        const std::vector<std::string> class_members = id_column(
            db, "SELECT id FROM members ORDER BY created_at DESC LIMIT ?1", class_capacity + 5 + runs);
        const std::vector<std::string> seated(class_members.begin(), class_members.begin() + class_capacity + 5);
        const std::vector<std::string> newcomers(class_members.begin() + class_capacity + 5, class_members.end());
        const auto [command_class, floor_class] = full_bench_classes(db, seated, class_capacity);
        std::size_t next_booking = 0, next_floor_booking = 0, next_cancel = 0, next_floor_cancel = 0;
        const auto next_of = [](const std::vector<std::string>& ids, std::size_t& next) {
            return ids.at(next++ % ids.size());
        };
        const std::vector<std::string> family_members =
            id_column(db, "SELECT id FROM members WHERE family_id IS NOT NULL ORDER BY family_id LIMIT ?1",
                      static_cast<std::int64_t>(2 * runs + 8));
        // One turn for the command and its floor, so neither reads a member the other just read.
        std::size_t next_family_member = 0;
        const std::vector<Case> features_cases = {
            {"features get_classes (one week)", "get_classes",
             [&] { return Json{{"token", token}, {"from", week_start}, {"to", week_end}}; },
             [&](Database& d) {
                 const std::string classes_sql =
                     "SELECT c.id, c.title, c.trainer_id, t.full_name, c.start_ts, c.duration_min, c.capacity, "
                     "c.price, c.note FROM classes c LEFT JOIN trainers t ON t.id = c.trainer_id "
                     "WHERE c.start_ts >= ?1 AND c.start_ts < ?2 ORDER BY c.start_ts";
                 Statement classes = d.prepare(classes_sql);
                 classes.bind_all(week_start, week_end);
                 std::vector<std::string> ids;
                 while (classes.step()) {
                     read_row_typed(classes);
                     ids.push_back(classes.text(0));
                 }
                 // One statement for every class's places, prepared once as the command does.
                 Statement bookings = d.prepare(class_bookings_sql);
                 for (const std::string& id : ids) {
                     bookings.reset();
                     bookings.bind_all(id);
                     while (bookings.step()) read_row_typed(bookings);
                 }
             },
             features_target},
            {"features book_class (full, queued)", "book_class",
             [&] { return Json{{"token", token}, {"classId", command_class}, {"memberId", next_of(newcomers, next_booking)}}; },
             [&](Database& d) { book_class_sql(d, floor_class, next_of(newcomers, next_floor_booking)); }, booking_target},
            {"features cancel_class_booking (queue)", "cancel_class_booking",
             [&] { return Json{{"token", token}, {"classId", command_class}, {"memberId", next_of(seated, next_cancel)}}; },
             [&](Database& d) { cancel_class_booking_sql(d, floor_class, next_of(seated, next_floor_cancel)); },
             booking_target},
            {"features get_lockers", "get_lockers", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT l.id, l.number, l.size, l.price_month, l.member_id, m.full_name, m.phone_number, "
                               "l.start_date, l.end_date, l.note, m.gender FROM lockers l LEFT JOIN members m ON m.id = "
                               "l.member_id ORDER BY CAST(l.number AS INTEGER), l.number");
             },
             features_target},
            {"features get_gifts", "get_gifts", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT g.code, g.package_id, p.name, g.amount, g.buyer_name, g.buyer_phone, "
                               "g.recipient_name, g.recipient_phone, g.message, g.status, g.created_at, g.expires_at, "
                               "g.redeemed_member_id, g.redeemed_at FROM gift_cards g LEFT JOIN packages p ON p.id = "
                               "g.package_id ORDER BY g.created_at DESC LIMIT ?1",
                               std::int64_t{500});
             },
             features_target},
            {"features get_families", "get_families", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d, "SELECT id, name, discount_pct FROM family_groups ORDER BY created_at DESC, rowid DESC");
                 run_sql_typed(d,
                               "SELECT family_id, id, full_name, phone_number, subscription_end_date, remaining_amount, "
                               "gender FROM members WHERE family_id IS NOT NULL ORDER BY family_id, full_name, id");
             },
             Target{1.3, 200, 0}},
            {"features get_member_family_discount", "get_member_family_discount",
             [&] { return Json{{"token", token}, {"memberId", next_of(family_members, next_family_member)}}; },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT f.discount_pct, f.name FROM members m JOIN family_groups f ON f.id = m.family_id "
                               "WHERE m.id = ?1",
                               next_of(family_members, next_family_member));
             },
             features_target},
        };
        cases.insert(cases.end(), features_cases.begin(), features_cases.end());

        // The club features of the back office and the floor: the challenges page, the crowd meter,
        // the recognizer's face prints, this month's trainer payouts, the staff clock's last week,
        // and a check-in of a regular while this month's challenge is in force.
        const std::string next_month = add_days(today.substr(0, 8) + "01", 31).substr(0, 8) + "01";
        const std::int64_t next_month_start = *parse_date_ms(next_month, club_offset_minutes);
        const std::string week_ago = add_days(today, -6);
        // This month's most frequent visitors who may check in, a different one each run.
        const std::vector<std::string> regulars = id_column(
            db,
            "SELECT a.member_id FROM attendance_logs a JOIN members m ON m.id = a.member_id WHERE a.timestamp >= ?1 "
            "AND m.sessions_total = 0 AND m.blocked = 0 GROUP BY a.member_id ORDER BY COUNT(*) DESC LIMIT ?2",
            month_start, static_cast<std::int64_t>(2 * runs + 8));
        std::size_t next_regular = 0;
        const auto crowd_sql = [&](Database& d) {
            const std::int64_t at = now_ms();
            for (const char* key : {"avg_stay_min", "zarvo_capacity"}) {
                run_sql_typed(d, "SELECT value FROM settings WHERE key = ?1", std::string(key));
            }
            run_sql_typed(d, "SELECT COUNT(DISTINCT member_id) FROM attendance_logs WHERE timestamp >= ?1",
                          at - 90 * ms_per_minute);
            run_sql_typed(d, "SELECT timestamp FROM attendance_logs WHERE timestamp >= ?1", at - 56 * ms_per_day);
        };
        const std::vector<Case> features2_cases = {
            {"features2 get_challenges", "get_challenges", [&] { return Json{{"token", token}}; },
             [&](Database& d) { challenges_sql(d); }, Target{1.3, 200, 0}},
            {"features2 get_crowd", "get_crowd",
             [&] { return Json{{"token", token}, {"tzOffset", club_offset_minutes}}; }, crowd_sql,
             Target{1.3, 50, 0}},
            {"features2 get_face_descriptors", "get_face_descriptors", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT id, full_name, face_descriptor FROM members WHERE face_descriptor IS NOT NULL "
                               "AND face_descriptor != ''");
             },
             Target{1.3, 0, 0}, 5},
            {"features2 get_trainer_payouts (month)", "get_trainer_payouts",
             [&] { return Json{{"token", token}, {"from", month_start}, {"to", next_month_start}}; },
             [&](Database& d) { trainer_payouts_sql(d, month_start, next_month_start); }, Target{1.3, 200, 0}},
            {"features2 get_staff_attendance (7 days)", "get_staff_attendance",
             [&] {
                 return Json{{"token", token}, {"fromDate", week_ago}, {"toDate", today},
                             {"tzOffset", club_offset_minutes}};
             },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT s.user_id, COALESCE(u.full_name, u.email), s.date, s.check_in, s.check_out, "
                               "u.shift_start FROM staff_attendance s LEFT JOIN users u ON u.id = s.user_id WHERE "
                               "s.date >= ?1 AND s.date <= ?2 ORDER BY s.date DESC, s.check_in",
                               week_ago, today);
             },
             Target{1.3, 0, 0}},
            {"features2 log_checkin (challenge)", "log_checkin",
             [&] { return Json{{"token", token}, {"memberId", next_of(regulars, next_regular)}, {"method", "barcode"}}; },
             [&](Database& d) { checkin_sql(d, next_of(regulars, next_regular), admin_id); }, Target{1.3, 5, 0}},
        };
        cases.insert(cases.end(), features2_cases.begin(), features2_cases.end());

        // Growth: the churn radar as the dashboard (300) and the owner's evening report (500) ask
        // for it, the achievements of the most regular member and a check-in of theirs with its badge
        // step, and the leads and referrals lists.
        const std::string badge_regular = string_column(
            db,
            "SELECT a.member_id FROM attendance_logs a JOIN members m ON m.id = a.member_id WHERE m.sessions_total = 0 "
            "AND m.blocked = 0 GROUP BY a.member_id ORDER BY COUNT(*) DESC LIMIT 1");
        // The members each radar keeps, for the photo reads of its floor.
        const auto radar_ids = [&](std::int64_t limit) {
            const Json arguments{{"token", token}, {"tzOffset", club_offset_minutes}, {"limit", limit}};
            const auto reply = dispatch_command(state, "get_churn_radar", Payload{&arguments});
            if (!reply || !reply->ok) throw std::runtime_error("get_churn_radar failed");
            std::vector<std::string> ids;
            for (const Json& entry : Json::parse(std::string(reply->body))) {
                ids.push_back(entry["memberId"].get<std::string>());
            }
            return ids;
        };
        const auto radar_sql = [&](Database& d, const std::vector<std::string>& kept) {
            const std::int64_t at = now_ms();
            run_sql_typed(d, churn_candidates_sql, date_from_ms(at, club_offset_minutes), at - 14 * ms_per_day,
                          at - 42 * ms_per_day, null_value);
            Statement photo = d.prepare("SELECT photo FROM members WHERE id = ?1");
            for (const std::string& id : kept) {
                photo.reset();
                photo.bind_all(id);
                if (photo.step()) read_row_typed(photo);
            }
        };
        const std::vector<std::string> radar_300 = radar_ids(300), radar_500 = radar_ids(500);
        const std::vector<Case> growth_cases = {
            {"growth get_churn_radar (300)", "get_churn_radar",
             [&] { return Json{{"token", token}, {"tzOffset", club_offset_minutes}, {"limit", 300}}; },
             [&](Database& d) { radar_sql(d, radar_300); }, Target{1.3, 300, 0}, 5},
            {"growth get_churn_radar (500)", "get_churn_radar",
             [&] { return Json{{"token", token}, {"tzOffset", club_offset_minutes}, {"limit", 500}}; },
             [&](Database& d) { radar_sql(d, radar_500); }, Target{1.3, 300, 0}, 5},
            {"growth get_member_achievements", "get_member_achievements",
             [&] { return Json{{"token", token}, {"memberId", badge_regular}, {"tzOffset", club_offset_minutes}}; },
             [&](Database& d) { achievements_sql(d, badge_regular); }, Target{1.3, 0, 0}},
            {"growth log_checkin (badges)", "log_checkin",
             [&] { return Json{{"token", token}, {"memberId", badge_regular}, {"method", "barcode"}}; },
             [&](Database& d) { checkin_sql(d, badge_regular, admin_id); }, Target{0, 5, 0}},
            {"growth get_leads", "get_leads", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 run_sql_typed(d,
                               "SELECT l.id, l.name, l.phone, l.source, l.interest, l.status, l.note, l.next_follow_up, "
                               "l.lost_reason, l.member_id, l.last_contact, l.contacts, l.created_at, l.updated_at, "
                               "u.full_name FROM leads l LEFT JOIN users u ON u.id = l.user_id "
                               "ORDER BY l.updated_at DESC LIMIT 3000");
             }},
            {"growth get_referrals", "get_referrals", [&] { return Json{{"token", token}}; },
             [&](Database& d) {
                 // The top referrers are grouped without their photos; the 20 kept take theirs by id.
                 std::vector<std::string> top;
                 {
                     Statement grouped = d.prepare(
                         "SELECT r.referrer_id, m.full_name, m.phone_number, COUNT(*), SUM(r.reward_days), "
                         "MAX(r.created_at) FROM referrals r JOIN members m ON m.id = r.referrer_id GROUP BY "
                         "r.referrer_id ORDER BY COUNT(*) DESC, MAX(r.created_at) DESC LIMIT 20");
                     while (grouped.step()) {
                         read_row_typed(grouped);
                         top.push_back(grouped.text(0));
                     }
                 }
                 for (const std::string& id : top) run_sql_typed(d, "SELECT photo FROM members WHERE id = ?1", id);
                 run_sql_typed(d,
                               "SELECT r.referrer_id, COALESCE(a.full_name, '—'), r.referred_id, "
                               "COALESCE(b.full_name, '—'), r.reward_days, r.created_at FROM referrals r LEFT JOIN "
                               "members a ON a.id = r.referrer_id LEFT JOIN members b ON b.id = r.referred_id WHERE "
                               "?1 = '' OR ?1 = r.referrer_id OR ?1 = r.referred_id ORDER BY r.created_at DESC LIMIT 50",
                               std::string());
                 run_sql_typed(d, "SELECT COUNT(*) FROM referrals");
                 run_sql_typed(d, "SELECT COUNT(*) FROM referrals WHERE created_at >= ?1", month_start);
                 run_sql_typed(d, "SELECT value FROM settings WHERE key = ?1", std::string("referral_reward_days"));
             }},
        };
        cases.insert(cases.end(), growth_cases.begin(), growth_cases.end());

        // Day passes: the day-passes page's list for this month, as it opens and with a phone
        // fragment typed into its search, and the reports page's day-pass tab for this month and
        // for the last twelve months. The floors run the commands' statements as they bind them.
        const std::string month_first = today.substr(0, 8) + "01", year_back = add_days(today, -364);
        const std::string phone_fragment = "0101";
        const auto day_pass_list_sql = [&](Database& d, const std::string& q) {
            run_sql_typed(d,
                          day_pass_rows_sql("WHERE d.visit_date BETWEEN ?1 AND ?2 AND (d.full_name LIKE ?3 OR "
                                            "IFNULL(d.phone,'') LIKE ?3)\nORDER BY d.visit_date DESC, d.created_at "
                                            "DESC LIMIT " +
                                            std::to_string(max_listed_day_passes)),
                          month_first, today, "%" + q + "%");
        };
        const auto day_pass_report_sql = [&](Database& d, const std::string& from) {
            run_sql_typed(d,
                          day_pass_rows_sql("WHERE d.visit_date BETWEEN ?1 AND ?2\nORDER BY d.visit_date DESC, "
                                            "d.created_at DESC"),
                          from, today);
            run_sql_typed(d,
                          "SELECT d.visit_date, COUNT(*), SUM(d.price) FROM day_passes d WHERE d.visit_date BETWEEN ?1 "
                          "AND ?2 GROUP BY d.visit_date ORDER BY d.visit_date",
                          from, today);
            run_sql_typed(d,
                          "SELECT d.method, COUNT(*), SUM(d.price) FROM day_passes d WHERE d.visit_date BETWEEN ?1 AND "
                          "?2 GROUP BY d.method",
                          from, today);
            run_sql_typed(d,
                          "SELECT MAX(d.full_name), MAX(d.phone), MAX(d.gender), COUNT(*), SUM(d.price), "
                          "MIN(d.visit_date), MAX(d.visit_date), MAX(d.member_id) FROM day_passes d WHERE "
                          "d.visit_date BETWEEN ?1 AND ?2 GROUP BY CASE WHEN d.phone IS NULL OR d.phone = '' THEN 'n:' "
                          "|| d.full_name ELSE 'p:' || d.phone END ORDER BY COUNT(*) DESC, SUM(d.price) DESC",
                          from, today);
        };
        const auto day_pass_args = [&](const std::string& from) {
            return Json{{"token", token}, {"from", from}, {"to", today}};
        };
        const std::vector<Case> day_pass_cases = {
            {"get_day_passes (this month)", "get_day_passes", [&] { return day_pass_args(month_first); },
             [&](Database& d) { day_pass_list_sql(d, ""); }, Target{1.3, 100, 0}},
            {"get_day_passes (month, q \"" + phone_fragment + "\")", "get_day_passes",
             [&] {
                 Json arguments = day_pass_args(month_first);
                 arguments["q"] = phone_fragment;
                 return arguments;
             },
             [&](Database& d) { day_pass_list_sql(d, phone_fragment); }, Target{1.3, 100, 0}},
            {"get_day_pass_report (this month)", "get_day_pass_report", [&] { return day_pass_args(month_first); },
             [&](Database& d) { day_pass_report_sql(d, month_first); }, Target{1.3, 200, 0}},
            {"get_day_pass_report (12 months)", "get_day_pass_report", [&] { return day_pass_args(year_back); },
             [&](Database& d) { day_pass_report_sql(d, year_back); }, Target{1.3, 500, 0}},
        };
        cases.insert(cases.end(), day_pass_cases.begin(), day_pass_cases.end());

        const auto measure = [&](const char* heading) {
            std::printf("\n%s\n%-38s %12s %12s %8s %12s\n", heading, "command", "command ms", "SQL ms", "ratio",
                        "worst ms");
            for (const Case& c : cases) {
                if (c.label.rfind(only, 0) != 0) continue;
                // The member lists are slow enough at this scale that fewer runs give a steady median.
                const int case_runs = c.max_runs > 0 ? std::min(runs, c.max_runs) : runs;
                std::vector<double> command_times, sql_times;
                std::size_t reply_bytes = 0;
                // A line may name a command another area has not built yet: it says so and is not timed.
                bool not_built = false;
                for (int run = 0; run < case_runs && !not_built; ++run) {
                    const Json arguments = c.arguments();
                    const double took = milliseconds_of([&] {
                        const auto reply = dispatch_command(state, c.command, Payload{&arguments});
                        if (!reply) {
                            not_built = true;
                            return;
                        }
                        if (!reply->ok) throw std::runtime_error(c.command + " failed: " + std::string(reply->body));
                        reply_bytes = reply->body.size();
                    });
                    if (not_built) break;
                    command_times.push_back(took);
                    sql_times.push_back(milliseconds_of([&] { c.sql(db); }));
                }
                if (not_built) {
                    std::printf("%-38s %s\n", c.label.c_str(), "not timed: the command is not built yet");
                    std::fflush(stdout);
                    continue;
                }
                const double command_ms = median(command_times), sql_ms = median(sql_times);
                const double ratio = sql_ms > 0 ? command_ms / sql_ms : 0.0;
                const std::string verdict = target_verdict(c.target, ratio, command_ms, reply_bytes);
                std::printf("%-38s %12.3f %12.3f %8.2f %12.3f   (%zu bytes of JSON)%s%s\n", c.label.c_str(), command_ms,
                            sql_ms, ratio, *std::max_element(command_times.begin(), command_times.end()), reply_bytes,
                            verdict.empty() ? "" : "  ", verdict.c_str());
                std::fflush(stdout);
            }
        };
        measure("Club scale:");
        // What the big replies leave in memory for the next ones (see commands/reply_text.hpp).
        const ReplyPoolFigures pool = reply_pool_figures();
        std::printf("\nreply memory kept between calls: %zu blocks, %.1f MB (at most %zu MB)\n", pool.blocks,
                    static_cast<double>(pool.bytes) / (1 << 20), reply_pool_limit >> 20);
    } catch (const std::exception& error) {
        std::cerr << "benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
