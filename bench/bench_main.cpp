// zarvo-bench: times the busiest member commands through the dispatcher on a club-scale
// database, beside the same SQL run directly, and prints how far each is from that floor.
//
//   zarvo-bench [--db FILE] [--fresh] [--runs N]
//
// The database is generated once and kept for later runs; --fresh makes a new one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "auth/sign_in.hpp"
#include "club_generator.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "members/members.hpp"
#include "system/dates.hpp"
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

struct Case {
    std::string label;
    std::string command;
    std::function<Json()> arguments;     // fresh arguments for each run
    std::function<void(Database&)> sql;  // the same statements, run directly
};

std::string string_column(const Database& db, const std::string& sql) {
    Statement statement = db.prepare(sql);
    statement.expect_row();
    return statement.text(0);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path db_path = fs::path(ZARVO_BENCH_DATA_DIR) / "club-scale.db";
    bool fresh = false;
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) {
            db_path = argv[++i];
        } else if (!std::strcmp(argv[i], "--fresh")) {
            fresh = true;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: zarvo-bench [--db FILE] [--fresh] [--runs N]\n";
            return 2;
        }
    }
    try {
        if (fresh) fs::remove(db_path);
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

        const std::string members_sql =
            std::string("SELECT ") + member_columns +
            ", a.last_visit, COALESCE(a.v30, 0), COALESCE(a.total, 0),\n"
            "       (SELECT MAX(f.end_date) FROM subscription_freezes f\n"
            "         WHERE f.member_id = m.id AND f.status IN ('active', 'scheduled') AND f.end_date >= ?2)\n"
            "  FROM members m\n"
            "  LEFT JOIN (SELECT member_id, MAX(timestamp) AS last_visit,\n"
            "                    SUM(CASE WHEN timestamp >= ?1 THEN 1 ELSE 0 END) AS v30,\n"
            "                    COUNT(*) AS total\n"
            "               FROM attendance_logs GROUP BY member_id) a ON a.member_id = m.id\n"
            " WHERE 1=1\n ORDER BY m.created_at DESC";
        const std::string lookup_sql = std::string("SELECT ") + member_columns +
                                       " FROM members m WHERE (m.qr_code = ?1 OR m.id = ?1 OR m.phone_number = ?1) LIMIT 1";

        std::vector<Case> cases = {
            {"get_members", "get_members", [&] { return Json{{"token", token}}; },
             [&](Database& d) { run_sql(d, members_sql, 30, now - 30 * ms_per_day, today); }},
            {"get_member_by_qr (card)", "get_member_by_qr", [&] { return Json{{"token", token}, {"code", card}}; },
             [&](Database& d) { run_sql(d, lookup_sql, 26, card); }},
            {"get_member_by_qr (phone)", "get_member_by_qr", [&] { return Json{{"token", token}, {"code", phone}}; },
             [&](Database& d) { run_sql(d, lookup_sql, 26, phone); }},
            {"log_checkin", "log_checkin",
             [&] { return Json{{"token", token}, {"memberId", arrival()}, {"method", "barcode"}}; },
             [&](Database& d) {
                 const std::string id = arrival();
                 run_sql(d, std::string("SELECT ") + member_columns + " FROM members m WHERE m.id = ?1", 26, id);
                 Transaction transaction(d);
                 run_sql(d,
                         "SELECT id FROM subscription_freezes WHERE member_id = ?1 AND status IN ('active', "
                         "'scheduled') AND start_date <= ?2 AND end_date >= ?2 LIMIT 1",
                         1, id, today);
                 run_sql(d, "SELECT MAX(timestamp) FROM attendance_logs WHERE member_id = ?1", 1, id);
                 d.execute("INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, ?3, ?4)",
                           id, now_ms(), "barcode", admin_id);
                 transaction.commit();
                 run_sql(d, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1", 1, id);
                 run_sql(d, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2", 1, id,
                         now - 30 * ms_per_day);
             }},
            {"get_daily_attendance", "get_daily_attendance",
             [&] {
                 return Json{{"token", token}, {"startTimestamp", yesterday_start},
                             {"endTimestamp", yesterday_start + ms_per_day - 1}};
             },
             [&](Database& d) {
                 run_sql(d,
                         "SELECT a.id, a.member_id, a.timestamp, a.method, m.full_name, m.phone_number, m.photo,"
                         " m.subscription_end_date, u.full_name\nFROM attendance_logs a\nJOIN members m ON a.member_id "
                         "= m.id\nLEFT JOIN users u ON u.id = a.user_id\nWHERE a.timestamp >= ?1 AND a.timestamp <= "
                         "?2\nORDER BY a.timestamp DESC",
                         9, yesterday_start, yesterday_start + ms_per_day - 1);
             }},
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
        };

        const auto measure = [&](const char* heading) {
            std::printf("\n%s\n%-26s %12s %12s %8s %12s\n", heading, "command", "command ms", "SQL ms", "ratio",
                        "worst ms");
            for (const Case& c : cases) {
                // The member list is slow enough at this scale that fewer runs give a steady median.
                const int case_runs = c.command == "get_members" ? std::max(3, runs / 3) : runs;
                std::vector<double> command_times, sql_times;
                std::size_t reply_bytes = 0;
                for (int run = 0; run < case_runs; ++run) {
                    const Json arguments = c.arguments();
                    command_times.push_back(milliseconds_of([&] {
                        const auto reply = dispatch_command(state, c.command, Payload{&arguments});
                        if (!reply || !reply->ok) {
                            throw std::runtime_error(c.command + " failed: " + (reply ? std::string(reply->body) : "not found"));
                        }
                        reply_bytes = reply->body.size();
                    }));
                    sql_times.push_back(milliseconds_of([&] { c.sql(db); }));
                }
                const double command_ms = median(command_times), sql_ms = median(sql_times);
                std::printf("%-26s %12.3f %12.3f %8.2f %12.3f   (%zu bytes of JSON)\n", c.label.c_str(), command_ms,
                            sql_ms, sql_ms > 0 ? command_ms / sql_ms : 0.0,
                            *std::max_element(command_times.begin(), command_times.end()), reply_bytes);
                std::fflush(stdout);
            }
        };
        measure("Club scale:");
    } catch (const std::exception& error) {
        std::cerr << "benchmark failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
