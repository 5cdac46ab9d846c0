// zarvo-bench-club-session: readies the club-scale database for the desktop benchmark and
// prints a session token of the club's owner, which the benchmark puts into the page's
// local storage to open a screen signed in. The language counts as chosen (Arabic, the
// club's own), so a signed-out start shows the sign-in page.
//
//   zarvo-bench-club-session FILE
//
// A missing FILE is generated first, as zarvo-bench does.
#include <filesystem>
#include <iostream>
#include <mutex>

#include "auth/sign_in.hpp"
#include "club_generator.hpp"
#include "db/database.hpp"
#include "system/commands.hpp"
#include "system/startup.hpp"

namespace fs = std::filesystem;
using namespace zarvo;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zarvo-bench-club-session FILE\n";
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
