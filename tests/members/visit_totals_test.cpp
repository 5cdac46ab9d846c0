// The member list's visit figures come from totals that the database keeps per member. Whatever
// records, moves or removes visits, and whichever file the club opens, the list must show what a
// grouping of the visits themselves gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "db/database.hpp"
#include "db/query.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// lastVisit (-1 for none), visits30d, totalVisits.
using Figures = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// A club on a file of its own, so that a scenario can close it, change or replace the file, and
// open it again as the program does at start-up.
struct Club {
    TempDir dir;
    fs::path file = dir.path() / "zarvo.db";
    std::unique_ptr<TestApp> app = std::make_unique<TestApp>(file);
    std::string admin = sign_in_admin(*app);
    const std::int64_t now = now_ms();

    std::int64_t days_ago(std::int64_t days) const { return now - days * ms_per_day; }

    void add_member(const std::string& id) {
        Json record{{"id", id},
                    {"fullName", "Member " + id},
                    {"gender", "male"},
                    {"phoneNumber", "0100" + id},
                    {"subscriptionPrice", 500},
                    {"subscriptionStartDate", date_from_ms(days_ago(100), club_offset_minutes)},
                    {"subscriptionEndDate", date_from_ms(days_ago(-100), club_offset_minutes)},
                    {"paidAmount", 500}};
        app->ok("add_member", {{"token", admin}, {"member", record}});
    }
    template <class... Values>
    void exec(const std::string& sql, const Values&... values) {
        std::lock_guard<std::mutex> lock(app->state().db_lock);
        app->db().execute(sql, values...);
    }
    // A visit as any writer of the table leaves it, without the desk's checks.
    void visit(const std::string& member_id, std::int64_t at) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'qr')", member_id, at);
    }
    void check_in(const std::string& member_id) {
        app->ok("log_checkin", {{"token", admin}, {"memberId", member_id}, {"method", "barcode"}});
    }
    std::int64_t latest_visit_id(const std::string& member_id) {
        std::lock_guard<std::mutex> lock(app->state().db_lock);
        return query_i64(app->db(), "SELECT MAX(id) FROM attendance_logs WHERE member_id = ?1", member_id);
    }
    void delete_visit(std::int64_t id) { app->ok("delete_attendance", {{"token", admin}, {"id", id}}); }

    // Closes the program, lets `change` work on the closed file, and starts again on it.
    void restart(const std::function<void(const fs::path&)>& change = {}) {
        app.reset();
        if (change) change(file);
        app = std::make_unique<TestApp>(file);
    }

    // What the list shows, and what a grouping of every visit gives, member by member.
    std::map<std::string, Figures> listed() {
        std::map<std::string, Figures> figures;
        for (const Json& member : app->ok("get_members", {{"token", admin}, {"withPhotos", false}})) {
            figures[member["id"]] = {member["lastVisit"].is_null() ? -1 : member["lastVisit"].get<std::int64_t>(),
                                     member["visits30d"].get<std::int64_t>(), member["totalVisits"].get<std::int64_t>()};
        }
        return figures;
    }
    std::map<std::string, Figures> grouped_from_visits() {
        std::lock_guard<std::mutex> lock(app->state().db_lock);
        Statement statement = app->db().prepare(
            "SELECT m.id, COALESCE(MAX(a.timestamp), -1), COUNT(a.id) FILTER (WHERE a.timestamp >= ?1), COUNT(a.id)"
            "  FROM members m LEFT JOIN attendance_logs a ON a.member_id = m.id GROUP BY m.id");
        statement.bind_all(now_ms() - 30 * ms_per_day);
        std::map<std::string, Figures> figures;
        while (statement.step()) {
            figures[statement.text(0)] = {statement.int64(1), statement.int64(2), statement.int64(3)};
        }
        return figures;
    }
};

// Members a (a regular), b and c, with visits on both sides of the 30-day bound, written directly
// and through the desk: seven visits. No visit lies within hours of the bound, so the test's own
// run time never moves one across it.
void open_the_club(Club& club) {
    for (const char* id : {"a", "b", "c"}) club.add_member(id);
    club.visit("a", club.days_ago(40));
    club.visit("a", club.days_ago(29));
    club.visit("a", club.days_ago(2));
    club.visit("b", club.days_ago(31));
    club.visit("c", club.days_ago(10));
    club.check_in("a");
    club.check_in("b");
}

TEST(VisitTotals, TheListShowsWhatTheVisitsGiveWhateverChangedThem) {
    struct Case {
        const char* scenario;
        std::function<void(Club&)> then;
        std::int64_t visits_listed;  // the sum of `totalVisits` afterwards
    };
    const Case cases[] = {
        {"visits written directly and checked in at the desk", [](Club&) {}, 7},
        {"the latest visit of one member and the only visit of another deleted",
         [](Club& club) {
             club.delete_visit(club.latest_visit_id("a"));
             club.delete_visit(club.latest_visit_id("c"));
         },
         5},
        {"a visit moved to another member, another moved back in time",
         [](Club& club) {
             club.exec("UPDATE attendance_logs SET member_id = 'c' WHERE member_id = 'b' AND timestamp = ?1",
                       club.days_ago(31));
             club.exec("UPDATE attendance_logs SET timestamp = ?1 WHERE member_id = 'a' AND timestamp = ?2",
                       club.days_ago(45), club.days_ago(2));
         },
         7},
        {"a deleted member, then a new member under the same id",
         [](Club& club) {
             club.app->ok("delete_member", {{"token", club.admin}, {"id", "a"}});
             club.add_member("a");
         },
         3},
        {"a file of the version before the totals, with visits it wrote itself, opened at start-up",
         [](Club& club) {
             club.restart([&](const fs::path& file) {
                 Database old(file.string());
                 std::vector<std::string> triggers;
                 {
                     Statement statement = old.prepare(
                         "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'attendance_logs'");
                     while (statement.step()) triggers.push_back(statement.text(0));
                 }
                 ASSERT_FALSE(triggers.empty());
                 for (const std::string& trigger : triggers) old.exec("DROP TRIGGER \"" + trigger + "\"");
                 old.exec("DROP TABLE member_visit_totals");
                 old.execute("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES"
                             " ('c', ?1, 'qr'), ('c', ?2, 'qr')",
                             club.days_ago(1), club.days_ago(60));
                 old.exec("DELETE FROM attendance_logs WHERE member_id = 'b'");
             });
         },
         7},
        {"a backup copied back over the file after more visits and a deleted member",
         [](Club& club) {
             const fs::path backup = club.app->ok("backup_now", {{"token", club.admin}}).get<std::string>();
             club.check_in("c");
             club.app->ok("delete_member", {{"token", club.admin}, {"id", "b"}});
             ASSERT_EQ(club.listed().size(), 2u);
             club.restart([&](const fs::path& file) { fs::copy_file(backup, file, fs::copy_options::overwrite_existing); });
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Club club;
        open_the_club(club);
        c.then(club);
        if (::testing::Test::HasFatalFailure()) return;

        const auto listed = club.listed();
        EXPECT_EQ(listed, club.grouped_from_visits());
        std::int64_t visits = 0;
        for (const auto& [id, figures] : listed) visits += std::get<2>(figures);
        EXPECT_EQ(visits, c.visits_listed);
        // Starting again on a file that has its totals neither fills them twice nor changes them.
        club.restart();
        EXPECT_EQ(club.listed(), listed);
    }
}

}  // namespace
}  // namespace zarvo::testing
