// The member list the desk keeps in memory: visit figures, running freezes and the gender scope.
#include <gtest/gtest.h>

#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

class MemberListTest : public MemberFixture {};

TEST_F(MemberListTest, GenderScopedStaffSeeOnlyTheirGender) {
    add_simple_member("1700000000001", "male");
    add_simple_member("1700000000002", "female");
    add_simple_member("1700000000003", "Female");
    exec("UPDATE members SET created_at = CAST(id AS INTEGER)");

    const Json all = app.ok("get_members", {{"token", admin}});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["id"], "1700000000003");  // newest registration first

    const std::string women_desk = sign_in_with_keys(app, admin, {}, "female");
    const Json women = app.ok("get_members", {{"token", women_desk}});
    ASSERT_EQ(women.size(), 1u);
    EXPECT_EQ(women[0]["id"], "1700000000002");

    const std::string unscoped = sign_in_with_keys(app, admin, {}, "all");
    EXPECT_EQ(app.ok("get_members", {{"token", unscoped}}).size(), 3u);
    EXPECT_EQ(app.error("get_members", {{"token", "expired-or-made-up"}}), "SESSION_INVALID");
}

TEST_F(MemberListTest, VisitFiguresAndFreezes) {
    add_simple_member("1700000000001");
    add_simple_member("1700000000002");
    const std::int64_t now = now_ms();
    const std::int64_t day = ms_per_day;
    // One visit just inside the 30-day window (a minute of slack for the test's own run time), one outside.
    exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'qr'), (?1, ?3, 'qr')",
         std::string("1700000000001"), now - 30 * day + 60'000, now - 31 * day);
    const std::string today = date_from_ms(now, club_offset_minutes);
    exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status) VALUES"
         " ('f1', '1700000000001', ?1, ?2, 'scheduled'), ('f2', '1700000000001', ?1, ?3, 'active'),"
         " ('f3', '1700000000001', ?1, ?4, 'completed'), ('f4', '1700000000002', ?1, ?5, 'active')",
         add_days(today, 7), add_days(today, 14), add_days(today, 10), add_days(today, 30), add_days(today, -1));

    const Json list = app.ok("get_members", {{"token", admin}});
    for (const Json& member : list) {
        if (member["id"] == "1700000000001") {
            EXPECT_EQ(member["visits30d"], 1);
            EXPECT_EQ(member["totalVisits"], 2);
            EXPECT_EQ(member["lastVisit"], now - 30 * day + 60'000);
            EXPECT_EQ(member["frozenUntil"], add_days(today, 14));
        } else {
            EXPECT_TRUE(member["lastVisit"].is_null());
            EXPECT_EQ(member["visits30d"], 0);
            EXPECT_EQ(member["totalVisits"], 0);
            EXPECT_TRUE(member["frozenUntil"].is_null());
        }
    }
}

TEST_F(MemberListTest, ARowOfTheWrongTypeFailsTheListInsteadOfShowingAWrongValue) {
    add_simple_member("1700000000001");
    exec("UPDATE members SET paid_amount = 'lots'");
    EXPECT_NE(app.error("get_members", {{"token", admin}}).find("Invalid column type"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::testing
