// The visit log and the leaderboard: day lists, deleting a visit, ranking and its limits.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"

namespace zarvo::testing {
namespace {

constexpr std::int64_t midnight = 1'733'011'200'000;  // 2024-12-01 00:00 UTC
constexpr std::int64_t hour = 3'600'000;

// Visits are written straight into the log, because the tests need exact moments, such as the last
// millisecond of a day, that a real check-in cannot choose.
class AttendanceTest : public VisitsFixture {
protected:
    // Without a user the column is null, and the lists then show no name for who recorded the
    // visit.
    void visit(const std::string& member_id, std::int64_t at, const std::optional<std::string>& user = std::nullopt) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, 'manual', ?3)",
             member_id, at, user);
    }
    // A null limit is left out of the call, so the command's own default applies. A limit of 0 is
    // sent like any other number.
    Json leaderboard(std::int64_t from, std::int64_t to, std::int64_t tz, Json limit = nullptr) {
        Json args{{"token", admin}, {"from", from}, {"to", to}, {"tzOffset", tz}};
        if (!limit.is_null()) args["limit"] = limit;
        return app.ok("get_leaderboard", args);
    }
};

// Three visits surround the day's end: one at its first millisecond, one at its last (86,399,999
// later) and one at the next midnight, which must stay out.
TEST_F(AttendanceTest, DayListIncludesBothEndsAndOnlyTheCallersGender) {
    add_current_member("1700000000001", "male");
    add_current_member("1700000000002", "female");
    visit("1700000000001", midnight, user_id_of(app, admin));
    visit("1700000000002", midnight + 86'399'999);
    visit("1700000000002", midnight + 86'400'000);
    const auto day_list = [&](const std::string& token) {
        return app.ok("get_daily_attendance",
                      {{"token", token}, {"startTimestamp", midnight}, {"endTimestamp", midnight + 86'399'999}});
    };
    const Json all = day_list(admin);
    ASSERT_EQ(all.size(), 2u);
    // Newest first, so the visit at the end of the day comes before the one at midnight.
    EXPECT_EQ(all[0]["timestamp"], midnight + 86'399'999);
    EXPECT_TRUE(all[0]["userName"].is_null());
    EXPECT_EQ(all[1]["userName"], "Club Manager");
    EXPECT_EQ(all[1]["memberName"], "Member 1700000000001");
    EXPECT_EQ(all[1]["subscriptionEndDate"], day(30));
    // Pins the number of fields in a row, so a change to the reply shows up here.
    EXPECT_EQ(all[1].size(), 9u);
    exec("UPDATE members SET photo = 'data:image/jpeg;base64,AAAA' WHERE id = '1700000000001'");
    EXPECT_EQ(day_list(admin)[1]["memberPhoto"], "data:image/jpeg;base64,AAAA");
    // The attendance screen reads the day without photos: the same rows, `memberPhoto` null.
    Json expected = day_list(admin);
    // Row 1 is the member given a photo above. The other fields must stay the same, so a full copy
    // is changed in this one place and compared whole.
    expected[1]["memberPhoto"] = nullptr;
    EXPECT_EQ(app.ok("get_daily_attendance", {{"token", admin}, {"startTimestamp", midnight},
                                              {"endTimestamp", midnight + 86'399'999}, {"withPhotos", false}}),
              expected);

    const std::string women_desk = sign_in_with_keys(app, admin, {"checkin:view", "attendance:view"}, "female");
    const Json hers = day_list(women_desk);
    // The man's visit falls in the same day and is left out without an error.
    ASSERT_EQ(hers.size(), 1u);
    EXPECT_EQ(hers[0]["memberId"], "1700000000002");
    // Called without a day, the log also holds her visit at the next midnight, so it has two rows.
    // Asking for the man by id is refused, where the list merely leaves him out.
    EXPECT_EQ(app.ok("get_attendance_logs", {{"token", women_desk}}).size(), 2u);
    EXPECT_EQ(app.error("get_attendance_logs", {{"token", women_desk}, {"memberId", "1700000000001"}}),
              "You're not allowed to see this member's data");
    EXPECT_EQ(app.ok("get_attendance_logs", {{"token", admin}, {"memberId", "1700000000002"}})[0]["timestamp"],
              midnight + 86'400'000);
    EXPECT_EQ(app.error("get_daily_attendance", {{"token", sign_in_with_keys(app, admin, {"members:view"})},
                                                 {"startTimestamp", 0},
                                                 {"endTimestamp", 1}}),
              "PERMISSION_DENIED:attendance:view");
}

// Deleting a visit corrects the log and does not give the session back: the count of used sessions
// stays at 1.
TEST_F(AttendanceTest, DeletingAVisitKeepsTheSessionUsedAndIsAudited) {
    add_current_member("1700000000001");
    // Gives the member a limited number of sessions before the check-in, so that the visit uses
    // one up.
    exec("UPDATE members SET sessions_total = 10");
    checkin("1700000000001");
    // There is a single row in the log, so its id can be read without a condition.
    const std::int64_t visit_id = count("SELECT id FROM attendance_logs");
    app.ok("delete_attendance", {{"token", admin}, {"id", visit_id}});
    EXPECT_EQ(visits("1700000000001"), 0);
    EXPECT_EQ(count("SELECT sessions_used FROM members"), 1);
    EXPECT_EQ(text("SELECT resource_id FROM audit_logs WHERE action = 'delete_attendance'"), std::to_string(visit_id));
    // The second try finds nothing and is refused, and it adds no audit row: the count below is
    // still 1.
    EXPECT_EQ(app.error("delete_attendance", {{"token", admin}, {"id", visit_id}}), "Visit not found");
    EXPECT_EQ(audits("delete_attendance"), 1);
}

TEST_F(AttendanceTest, LeaderboardRanksByDaysThenVisitsThenWhoGotThereFirst) {
    for (const char* id : {"1700000000001", "1700000000002", "1700000000003", "1700000000004"}) {
        add_current_member(id);
    }
    // 01: three visits on one day and one on another: 2 days, 4 visits.
    for (std::int64_t at : {midnight + 8 * hour, midnight + 9 * hour, midnight + 10 * hour, midnight + 30 * hour}) {
        visit("1700000000001", at);
    }
    // 02 and 03: 2 days, 2 visits each; 03 finished earlier.
    visit("1700000000002", midnight + 1 * hour);
    visit("1700000000002", midnight + 40 * hour);
    visit("1700000000003", midnight + 2 * hour);
    visit("1700000000003", midnight + 35 * hour);
    // 04: a single visit, and one exactly at the end of the period that does not count.
    visit("1700000000004", midnight + 5 * hour);
    // Hour 72 is exactly the `to` of the call. The leaderboard leaves its end out, unlike the day
    // list, which includes it.
    visit("1700000000004", midnight + 72 * hour);

    const Json board = leaderboard(midnight, midnight + 72 * hour, 0);
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0]["memberId"], "1700000000001");
    EXPECT_EQ(board[0]["visits"], 4);
    EXPECT_EQ(board[0]["days"], 2);
    EXPECT_EQ(board[0]["lastVisit"], midnight + 30 * hour);
    EXPECT_EQ(board[1]["memberId"], "1700000000003");
    EXPECT_EQ(board[2]["memberId"], "1700000000002");
    EXPECT_EQ(board[3]["memberId"], "1700000000004");
    EXPECT_EQ(board[3]["visits"], 1);

    // At UTC+2 the visit at 23:30 UTC falls on the next local day.
    exec("DELETE FROM attendance_logs");
    visit("1700000000001", midnight + 1 * hour);
    visit("1700000000001", midnight + 23 * hour + 1'800'000);
    // With offset 0 both visits, at 01:00 and 23:30, are on the same day.
    EXPECT_EQ(leaderboard(midnight, midnight + 48 * hour, 0)[0]["days"], 1);
    // The offset is in minutes. Moved by 120, the visits are at 03:00 and at 01:30 of the next
    // day, so they count as two days.
    EXPECT_EQ(leaderboard(midnight, midnight + 48 * hour, 120)[0]["days"], 2);
}

TEST_F(AttendanceTest, LeaderboardLimits) {
    // Twelve members, more than the ten places given by default, so the cut can be seen.
    for (int i = 0; i < 12; ++i) {
        const std::string id = "17000000000" + std::to_string(10 + i);
        add_current_member(id);
        visit(id, midnight + i * hour);
    }
    EXPECT_EQ(leaderboard(midnight, midnight + 86'400'000, 0).size(), 10u);
    // A limit of 0 or below is raised to 1 and not refused. One above the number of members
    // returns them all, here 12.
    EXPECT_EQ(leaderboard(midnight, midnight + 86'400'000, 0, 0).size(), 1u);
    EXPECT_EQ(leaderboard(midnight, midnight + 86'400'000, 0, -7).size(), 1u);
    EXPECT_EQ(leaderboard(midnight, midnight + 86'400'000, 0, 500).size(), 12u);
    // The offset fits a 64-bit integer, but turning that many minutes into milliseconds would not.
    // It is refused before it is used.
    EXPECT_EQ(app.error("get_leaderboard",
                        {{"token", admin}, {"from", 0}, {"to", 1}, {"tzOffset", 9'000'000'000'000'000'000}}),
              "Invalid time-zone offset");

    const std::string women_desk = sign_in_with_keys(app, admin, {"checkin:view"}, "female");
    add_current_member("1700000000099", "female");
    visit("1700000000099", midnight);
    const Json hers = app.ok("get_leaderboard", {{"token", women_desk}, {"from", midnight},
                                                 {"to", midnight + 86'400'000}, {"tzOffset", 0}});
    // The men's visits lie in the same period, yet the board is ranked from her own gender alone.
    ASSERT_EQ(hers.size(), 1u);
    EXPECT_EQ(hers[0]["memberId"], "1700000000099");
    // The desk above got its board with `checkin:view`. Holding `attendance:view` is not enough,
    // and the refusal names `dashboard:view`.
    EXPECT_EQ(app.error("get_leaderboard",
                        {{"token", sign_in_with_keys(app, admin, {"attendance:view"})}, {"from", 0}, {"to", 1},
                         {"tzOffset", 0}}),
              "PERMISSION_DENIED:dashboard:view");
}

}  // namespace
}  // namespace zarvo::testing

namespace zarvo::testing {
namespace {

// The indexes that keep check-in, card lookup, the member list and the timeline quick at club
// scale are added at start-up to a file made before they existed.
TEST(VisitIndexes, AnOlderFileGetsThemAtStartUp) {
    // Declared before both apps, so the folder is removed after they have closed the file.
    TempDir folder;
    const auto path = folder.path() / "zarvo.db";
    const char* const names[] = {"idx_attendance_member_ts", "idx_freezes_member", "idx_members_phone",
                                 "idx_members_list", "idx_message_logs_member"};
    {
        // The first start makes a current file, which is then turned into an older one. The block
        // ends before the file is opened again, so this app is closed by then.
        TestApp first(path);
        // Direct use of the database goes under the app's lock. Declared after the app, the guard
        // lets go before the app is destroyed.
        std::lock_guard<std::mutex> lock(first.state().db_lock);
        // Without IF EXISTS a missing index is an error, so this also shows that a new file has
        // each of them.
        for (const char* name : names) first.db().exec(std::string("DROP INDEX ") + name);
        first.db().exec("CREATE INDEX idx_members_created_at ON members(created_at)");
    }
    TestApp reopened(path);
    std::lock_guard<std::mutex> lock(reopened.state().db_lock);
    for (const char* name : names) {
        // SQLite lists its indexes in `sqlite_master`, so a count of 1 means the start-up created
        // the index again.
        EXPECT_EQ(query_i64(reopened.db(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?1",
                            std::string(name)),
                  1)
            << name;
    }
    // The list's earlier index on `created_at` alone is replaced by the covering one.
    EXPECT_EQ(query_i64(reopened.db(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_members_created_at'"), 0);
}

}  // namespace
}  // namespace zarvo::testing
