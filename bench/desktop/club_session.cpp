// zarvo-bench-club-session: readies the club-scale database for the desktop benchmark and
// prints a session token of the club's owner, which the benchmark puts into the page's
// local storage to open a screen signed in. The language counts as chosen (Arabic, the
// club's own), so a signed-out start shows the sign-in page.
//
//   zarvo-bench-club-session FILE
//   zarvo-bench-club-session FILE --busiest-day
//
// The second form prints instead the club's day (UTC+2, "YYYY-MM-DD") with the most visits,
// which the browser benchmark opens on the attendance screen.
//
// A missing FILE is generated first, as zarvo-bench does.
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string_view>

#include "auth/sign_in.hpp"
#include "club_generator.hpp"
#include "db/database.hpp"
#include "system/commands.hpp"
#include "system/dates.hpp"
#include "system/startup.hpp"

namespace fs = std::filesystem;
using namespace zarvo;

int main(int argc, char** argv) {
    const bool busiest_day = argc == 3 && std::string_view(argv[2]) == "--busiest-day";
    if (argc != 2 && !busiest_day) {
        std::cerr << "usage: zarvo-bench-club-session FILE [--busiest-day]\n";
        return 2;
    }
    const fs::path db_path = argv[1];
    try {
        if (!fs::exists(db_path)) {
            fs::create_directories(db_path.parent_path());
            std::cerr << "Generating a club-scale database at " << db_path.filename() << " ...\n";
            bench::generate_club_database(db_path, bench::ClubScale{});
        }
        auto opened = open_app_state(db_path);
        if (!opened) {
            std::cerr << "cannot open: " << opened.error() << "\n";
            return 1;
        }
        AppState& state = **opened;
        if (busiest_day) {
            std::lock_guard lock(state.db_lock);
            Statement day = state.db.prepare(
                "SELECT date(timestamp / 1000 + ?1, 'unixepoch') AS day FROM attendance_logs"
                " GROUP BY day ORDER BY COUNT(*) DESC, day DESC LIMIT 1");
            day.bind_all(std::int64_t{club_offset_minutes} * 60);
            day.expect_row();
            std::cout << day.text(0) << "\n";
            return 0;
        }
        if (auto chosen = set_language(state, "ar"); !chosen) {
            std::cerr << "cannot set the language: " << chosen.error() << "\n";
            return 1;
        }
        std::lock_guard lock(state.db_lock);
        Statement owner = state.db.prepare("SELECT id FROM users WHERE email = 'owner@club.bench'");
        owner.expect_row();
        std::cout << start_session(state.db, owner.text(0)).token << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
