// zarvo-bench-desks: eight desks working at once on a copy of the club-scale database, each
// calling commands by name through the dispatcher as its screens do, on a thread of its own.
//
//   zarvo-bench-desks [--db FILE] [--seconds N] [--desks N] [--dashboard-calls N]
//                     [--parts desks,readers,backup] [--memstatus]
//
// Six reception desks check members in (the card lookup, then the check-in), sell at the till,
// open a member's profile and refresh the member list (without photos), the dashboard, the
// day's visits and their own drawer; two managers read the dashboard and the month's reports.
// Every desk works without pause, so the figures show how the commands share the database at
// its busiest: the calls a second, the check-in's wait (p50, p99), and any call refused as
// "database is locked". Then a trivial call alone, for the fixed cost of a call; 1, 2, 4 and 8
// managers reading the dashboard at once (calls a second, against one reader's); and the
// reception desks checking members in for the whole length of a manual backup of the file.
//
// FILE (default the zarvo-bench file, generated when missing) is copied and never changed; the
// copy is set back to the rollback journal first, as an older copy of the program left it.
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "auth/session.hpp"
#include "auth/sign_in.hpp"
#include "club_generator.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "system/dates.hpp"
#include "system/startup.hpp"

namespace fs = std::filesystem;
using namespace zarvo;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

// What one desk needs to know of the club.
struct Club {
    std::string owner_id;
    std::vector<std::string> receptionist_ids;
    std::vector<std::string> member_codes;  // cards of members who may check in
    std::vector<std::string> member_ids;
    std::vector<std::string> products;  // well stocked
    std::int64_t today_start = 0, tomorrow_start = 0, month_start = 0;
    std::string today;
};

Club read_club(Database& db) {
    Club club;
    const auto ids = [&](const char* sql, std::vector<std::string>& out) {
        Statement statement = db.prepare(sql);
        while (statement.step()) out.push_back(statement.text(0));
    };
    std::vector<std::string> owner;
    ids("SELECT id FROM users WHERE email = 'owner@club.bench'", owner);
    if (owner.empty()) throw std::runtime_error("the file has no owner@club.bench: not a club-scale file");
    club.owner_id = owner.front();
    ids("SELECT id FROM users WHERE email LIKE 'reception%@club.bench' ORDER BY email", club.receptionist_ids);
    if (club.receptionist_ids.empty()) club.receptionist_ids.push_back(club.owner_id);
    Statement members = db.prepare(
        "SELECT id, qr_code FROM members WHERE blocked = 0 AND qr_code IS NOT NULL"
        "   AND (sessions_total <= 0 OR sessions_used + 100 < sessions_total) ORDER BY random() LIMIT 4000");
    while (members.step()) {
        club.member_ids.push_back(members.text(0));
        club.member_codes.push_back(members.text(1));
    }
    ids("SELECT id FROM products WHERE active = 1 AND stock_quantity > 1000 ORDER BY stock_quantity DESC LIMIT 40",
        club.products);
    if (club.products.empty()) {
        ids("SELECT id FROM products WHERE active = 1 ORDER BY stock_quantity DESC LIMIT 40", club.products);
    }
    const std::int64_t now = now_ms();
    club.today = date_from_ms(now, club_offset_minutes);
    club.today_start = *parse_date_ms(club.today, club_offset_minutes);
    club.tomorrow_start = club.today_start + ms_per_day;
    club.month_start = *parse_date_ms(club.today.substr(0, 8) + "01", club_offset_minutes);
    return club;
}

// Every call's time and outcome, by command, gathered from every desk.
struct Tally {
    std::mutex lock;
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::string> first_error;
    std::int64_t calls = 0;
    std::int64_t locked = 0;
    std::int64_t errors = 0;

    void add(const std::map<std::string, std::vector<double>>& desk_times, std::int64_t desk_calls,
             std::int64_t desk_locked, std::int64_t desk_errors,
             const std::map<std::string, std::string>& errors_seen) {
        std::lock_guard guard(lock);
        for (const auto& [command, list] : desk_times)
            times[command].insert(times[command].end(), list.begin(), list.end());
        for (const auto& [command, text] : errors_seen) first_error.emplace(command, text);
        calls += desk_calls;
        locked += desk_locked;
        errors += desk_errors;
    }
};

class Desk {
public:
    Desk(AppState& state, const Club& club, std::string token, bool manager, unsigned seed)
        : state_(state), club_(club), token_(std::move(token)), manager_(manager), random_(seed) {}

    // One round of the desk's screens.
    void round() {
        if (manager_) {
            call("get_dashboard", {{"tzOffset", club_offset_minutes}});
            call("get_cash_report", period(club_.month_start));
            call("get_subscriptions_report", period(club_.month_start));
            call("get_attendance_analytics", period(club_.month_start));
            call("get_inventory_report", {{"from", club_.month_start}, {"to", club_.tomorrow_start}});
            if (++rounds_ % 2 == 0) call("get_members", {{"withPhotos", false}});
            return;
        }
        for (int i = 0; i < 4; ++i) check_in();
        sell();
        call("get_member_timeline", {{"memberId", any(club_.member_ids)}});
        call("get_dashboard", {{"tzOffset", club_offset_minutes}});
        call(
            "get_daily_attendance",
            {{"startTimestamp", club_.today_start}, {"endTimestamp", club_.tomorrow_start - 1}, {"withPhotos", false}});
        call("get_cash_report", period(club_.today_start));
        call("get_messaged_today", {{"tzOffset", club_offset_minutes}});
        if (++rounds_ % 3 == 0) call("get_members", {{"withPhotos", false}});
    }

    void run_until(Clock::time_point end, bool timed) {
        timed_ = timed;
        do round();
        while (Clock::now() < end);
    }

    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::string> errors_seen;
    std::int64_t calls = 0, locked = 0, errors = 0;

private:
    Json period(std::int64_t from) const {
        return {{"from", from}, {"to", club_.tomorrow_start}, {"tzOffset", club_offset_minutes}};
    }

    const std::string& any(const std::vector<std::string>& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random_)];
    }

    void check_in() {
        const std::size_t which = std::uniform_int_distribution<std::size_t>(0, club_.member_ids.size() - 1)(random_);
        call("get_member_by_qr", {{"code", club_.member_codes[which]}});
        call("log_checkin", {{"memberId", club_.member_ids[which]}, {"method", "qr"}});
    }

    void sell() {
        Json items = Json::array();
        const int lines = std::uniform_int_distribution<int>(1, 3)(random_);
        for (int i = 0; i < lines; ++i) items.push_back({{"productId", any(club_.products)}, {"quantity", 1}});
        Json request = {{"items", items}, {"paymentMethod", "cash"}};
        if (std::uniform_int_distribution<int>(0, 1)(random_)) request["memberId"] = any(club_.member_ids);
        call("checkout", {{"req", request}});
    }

    void call(const char* command, Json arguments) {
        arguments["token"] = token_;
        const auto start = Clock::now();
        const auto reply = dispatch_command(state_, command, Payload{&arguments});
        const double took = ms_since(start);
        if (!timed_) return;
        ++calls;
        times[command].push_back(took);
        if (reply && reply->ok) return;
        const std::string text = reply ? std::string(reply->body.data(), reply->body.size()) : "no such command";
        ++errors;
        if (text.find("database is locked") != std::string::npos) ++locked;
        errors_seen.emplace(command, text.substr(0, 160));
    }

    AppState& state_;
    const Club& club_;
    std::string token_;
    bool manager_;
    std::mt19937 random_;
    bool timed_ = false;
    std::int64_t rounds_ = 0;
};

// The file as an older copy of the program kept it: the rollback journal, not the log. The
// start-up's daily backup is switched off in the copy: a copy of 1.5 GB is no part of the desks' day.
void copy_as_older_program_left_it(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(to.string() + suffix);
    fs::copy_file(from, to);
    sqlite3* db = nullptr;
    if (sqlite3_open(to.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode = DELETE;"
                     "INSERT OR REPLACE INTO settings (key, value) VALUES ('auto_backup', '0')",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot prepare the copy: " + message);
    }
    sqlite3_close(db);
}

std::string journal_mode(AppState& state) {
    std::lock_guard guard(state.db_lock);
    Statement mode = state.db.prepare("PRAGMA journal_mode");
    mode.expect_row();
    return mode.text(0);
}

// The fixed cost of a call: a trivial command (one setting read) called alone, beside its SQL
// (the session check's statements and the setting's, prepared and run directly).
void time_trivial_call(AppState& state, const std::string& token) {
    Json arguments = {{"token", token}};
    constexpr int runs = 3000;
    std::vector<double> call_us, sql_us;
    call_us.reserve(runs);
    sql_us.reserve(runs);
    const std::string token_hash = session_token_hash(token);
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const auto reply = dispatch_command(state, "get_qr_card_fee", Payload{&arguments});
        call_us.push_back(ms_since(start) * 1000);
        if (!reply || !reply->ok) throw std::runtime_error("get_qr_card_fee failed");
        std::lock_guard guard(state.db_lock);
        start = Clock::now();
        std::string user_id;
        {
            Statement session = state.db.prepare("SELECT user_id, expires_at, created_at FROM sessions WHERE token = ?1");
            session.bind_all(token_hash);
            session.expect_row();
            user_id = session.text(0);
        }
        {
            Statement user = state.db.prepare(
                "SELECT full_name, active, is_super_admin, COALESCE(gender_scope, 'all') FROM users WHERE id = ?1");
            user.bind_all(user_id);
            user.expect_row();
        }
        {
            Statement fee = state.db.prepare("SELECT value FROM settings WHERE key = ?1");
            fee.bind_all(std::string("qr_card_fee"));
            fee.step();
        }
        sql_us.push_back(ms_since(start) * 1000);
    }
    std::printf(
        "a trivial call alone (get_qr_card_fee, %d runs): %.1f us median, %.1f us p99; its SQL prepared and "
        "run directly: %.1f us median\n",
        runs, percentile(call_us, 0.5), percentile(call_us, 0.99), percentile(sql_us, 0.5));
}

// Reads beside reads: `threads` managers each call the dashboard `calls` times at once, each on a
// thread of its own; the calls a second of them all. With SQLite's memory statistics on, every
// allocation of every connection took one lock of the process, and eight readers gave about
// twice one reader's throughput.
double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct ReadRate {
    double calls_a_second = 0;
    double cpu_ms_a_call = 0;
};

ReadRate dashboards_a_second(AppState& state, const std::string& token, int threads, int calls) {
    const double cpu_before = process_cpu_ms();
    const auto start = Clock::now();
    std::vector<std::thread> readers;
    std::atomic<int> failed{0};
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            Json arguments = {{"token", token}, {"tzOffset", club_offset_minutes}};
            for (int i = 0; i < calls; ++i) {
                const auto reply = dispatch_command(state, "get_dashboard", Payload{&arguments});
                if (!reply || !reply->ok) ++failed;
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    if (failed) throw std::runtime_error("get_dashboard failed");
    const double elapsed_ms = ms_since(start);
    return {threads * calls / (elapsed_ms / 1000), (process_cpu_ms() - cpu_before) / (threads * calls)};
}

void time_concurrent_dashboards(AppState& state, const std::string& token, int calls) {
    std::printf("concurrent get_dashboard reads (%d calls each):\n", calls);
    std::printf("%-8s %12s %10s %16s\n", "readers", "calls/s", "x one", "CPU ms a call");
    double one = 0;
    for (const int threads : {1, 2, 4, 8}) {
        const ReadRate rate = dashboards_a_second(state, token, threads, calls);
        if (threads == 1) one = rate.calls_a_second;
        const bool met = rate.calls_a_second >= 4 * one;
        std::printf("%-8d %12.2f %10.2f %16.1f%s\n", threads, rate.calls_a_second, rate.calls_a_second / one,
                    rate.cpu_ms_a_call, threads == 8 ? (met ? "  >= 4 x one: met" : "  >= 4 x one: missed") : "");
    }
}

// The reception desks check members in (the card lookup, then the check-in) for the whole length
// of a manual backup of the file, which reads beside them on a connection of its own.
void time_checkins_during_backup(AppState& state, const Club& club, const std::vector<std::string>& tokens,
                                 const std::string& owner_token, int desk_count) {
    std::atomic<bool> copying{true};
    std::vector<std::vector<double>> times(desk_count);
    std::vector<std::thread> desks;
    std::atomic<std::int64_t> errors{0};
    for (int desk = 0; desk < desk_count; ++desk) {
        desks.emplace_back([&, desk] {
            std::mt19937 random(777u + desk);
            while (copying) {
                std::uniform_int_distribution<std::size_t> any_member(0, club.member_ids.size() - 1);
                const std::size_t which = any_member(random);
                Json lookup = {{"token", tokens[desk]}, {"code", club.member_codes[which]}};
                dispatch_command(state, "get_member_by_qr", Payload{&lookup});
                Json checkin = {{"token", tokens[desk]}, {"memberId", club.member_ids[which]}, {"method", "qr"}};
                const auto start = Clock::now();
                const auto reply = dispatch_command(state, "log_checkin", Payload{&checkin});
                const double took = ms_since(start);
                if (!copying) break;  // answered after the copy ended: not part of the figure
                times[desk].push_back(took);
                if (!reply || !reply->ok) ++errors;
            }
        });
    }
    Json arguments = {{"token", owner_token}};
    const auto start = Clock::now();
    const auto reply = dispatch_command(state, "backup_now", Payload{&arguments});
    const double backup_ms = ms_since(start);
    copying = false;
    for (std::thread& desk : desks) desk.join();
    if (!reply || !reply->ok) {
        throw std::runtime_error("backup_now failed: " + (reply ? std::string(reply->body) : std::string()));
    }
    const std::string written = Json::parse(std::string(reply->body)).get<std::string>();
    std::vector<double> all;
    for (const auto& list : times) all.insert(all.end(), list.begin(), list.end());
    const double p99 = percentile(all, 0.99);
    std::printf(
        "check-ins of %d desks during a backup of the file (%.1f s, %.0f MB): %zu check-ins, p50 %.1f ms, p99 %.1f "
        "ms, worst %.1f ms, errors %lld  p99 <= 50 ms: %s\n",
        desk_count, backup_ms / 1000, static_cast<double>(fs::file_size(written)) / 1e6, all.size(),
        percentile(all, 0.5), p99, percentile(all, 1.0), static_cast<long long>(errors.load()),
        p99 <= 50 ? "met" : "missed");
    std::error_code ignored;
    fs::remove(written, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the first use of SQLite by the copy below; `--memstatus` turns the statistics back on
    // (SQLite takes options until its first use), for the figures with them.
    configure_sqlite_library();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--memstatus")) sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    }
    fs::path source = fs::path(ZARVO_BENCH_DATA_DIR) / "club-scale.db";
    int seconds = 20;
    int desk_count = 8;
    int dashboard_calls = 6;
    std::string parts = "desks,readers,backup";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) {
            source = argv[++i];
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--desks") && i + 1 < argc) {
            desk_count = std::clamp(std::atoi(argv[++i]), 1, 64);
        } else if (!std::strcmp(argv[i], "--dashboard-calls") && i + 1 < argc) {
            dashboard_calls = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--parts") && i + 1 < argc) {
            parts = argv[++i];
        } else if (!std::strcmp(argv[i], "--memstatus")) {
        } else {
            std::cerr << "usage: zarvo-bench-desks [--db FILE] [--seconds N] [--desks N] [--dashboard-calls N]"
                         " [--parts desks,readers,backup] [--memstatus]\n";
            return 2;
        }
    }
    const fs::path copy = source.parent_path() / "desks-bench-copy.db";
    try {
        if (!fs::exists(source)) {
            fs::create_directories(source.parent_path());
            std::cout << "Generating a club-scale database at " << source.filename() << " ..." << std::endl;
            bench::generate_club_database(source, bench::ClubScale{});
        }
        copy_as_older_program_left_it(source, copy);
        auto opened = open_app_state(copy);
        if (!opened) throw std::runtime_error("cannot open: " + opened.error());
        AppState& state = **opened;

        Club club;
        std::vector<std::string> tokens;
        {
            std::lock_guard guard(state.db_lock);
            // No cool-down, so that every check-in writes its visit.
            state.db.exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('checkin_cooldown_min', '0')");
            club = read_club(state.db);
            for (int desk = 0; desk < desk_count; ++desk) {
                const bool manager = desk >= desk_count - 2 && desk_count > 2;
                const std::string& user =
                    manager ? club.owner_id : club.receptionist_ids[desk % club.receptionist_ids.size()];
                tokens.push_back(start_session(state.db, user).token);
            }
        }
        if (club.member_ids.empty() || club.products.empty()) throw std::runtime_error("no members or products to use");

        std::vector<std::unique_ptr<Desk>> desks;
        for (int desk = 0; desk < desk_count; ++desk) {
            const bool manager = desk >= desk_count - 2 && desk_count > 2;
            desks.push_back(std::make_unique<Desk>(state, club, tokens[desk], manager, 1234u + desk));
        }
        // One untimed round each, one desk after the other: the pages read in from the disk.
        for (auto& desk : desks) desk->run_until(Clock::now(), false);
        if (parts.find("desks") == std::string::npos) seconds = 0;

        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        if (seconds == 0) desks.clear();
        for (auto& desk : desks) threads.emplace_back([&desk, end] { desk->run_until(end, true); });
        for (std::thread& thread : threads) thread.join();
        if (seconds > 0) {
            const double elapsed_s = ms_since(start) / 1000;

            Tally tally;
            for (auto& desk : desks) tally.add(desk->times, desk->calls, desk->locked, desk->errors, desk->errors_seen);

            const std::vector<double>& checkins = tally.times["log_checkin"];
            const double p99 = percentile(checkins, 0.99);
            std::printf("%d desks (%d reception, %d managers) on a copy of the club-scale file, %s journal, %.1f s:\n",
                        desk_count, desk_count > 2 ? desk_count - 2 : desk_count, desk_count > 2 ? 2 : 0,
                        journal_mode(state).c_str(), elapsed_s);
            std::printf("calls: %lld (%.0f a second); refused as \"database is locked\": %lld; other errors: %lld\n",
                        static_cast<long long>(tally.calls), static_cast<double>(tally.calls) / elapsed_s,
                        static_cast<long long>(tally.locked), static_cast<long long>(tally.errors - tally.locked));
            std::printf(
                "log_checkin: p50 %.1f ms, p99 %.1f ms, worst %.1f ms (%zu check-ins)  p99 <= 50 ms, none locked: %s\n",
                percentile(checkins, 0.5), p99, percentile(checkins, 1.0), checkins.size(),
                p99 <= 50 && tally.locked == 0 ? "met" : "missed");
            std::printf("%-26s %8s %10s %10s %10s\n", "command", "calls", "p50 ms", "p99 ms", "worst ms");
            for (const auto& [command, list] : tally.times) {
                std::printf("%-26s %8zu %10.1f %10.1f %10.1f\n", command.c_str(), list.size(), percentile(list, 0.5),
                            percentile(list, 0.99), percentile(list, 1.0));
            }
            for (const auto& [command, text] : tally.first_error) {
                std::printf("first error of %s: %s\n", command.c_str(), text.c_str());
            }
            std::error_code ignored;
            const auto log_size = fs::file_size(copy.string() + "-wal", ignored);
            if (!ignored) std::printf("write-ahead log at the end: %.1f MB\n", static_cast<double>(log_size) / 1e6);
        }

        if (seconds > 0) time_trivial_call(state, tokens.front());
        if (parts.find("readers") != std::string::npos) {
            time_concurrent_dashboards(state, tokens.back(), dashboard_calls);
        }
        if (parts.find("backup") != std::string::npos) {
            const int reception = desk_count > 2 ? desk_count - 2 : desk_count;
            time_checkins_during_backup(state, club, tokens, tokens.back(), reception);
        }
    } catch (const std::exception& error) {
        std::cerr << "zarvo-bench-desks: " << error.what() << "\n";
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + suffix);
        return 1;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + suffix);
    return 0;
}
