// Pausing a subscription: the checks in their order, the allowance, and the end dates moving.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// These tests freeze and unfreeze subscriptions and check that the freeze row, the member's end
// date and the newest subscription period move together. A freeze pushes the end dates out by all
// its days at once, and ending it takes back the days that weren't used. As a freeze can't be
// created in the past, age_freeze rewrites the dates of a stored one, so a test has to freeze
// first, then age, then unfreeze. The allowance tests change settings, packages and creation times
// between calls and watch the days left.
class FreezesTest : public VisitsFixture {
protected:
    // The raw reply is returned, so a test can check either the value or the error. An empty token
    // stands for the administrator.
    Reply freeze(const std::string& start, std::int64_t days, const std::string& id = member_id,
                 const std::string& token = "") {
        return app.call("freeze_member", Json{{"token", token.empty() ? admin : token},
                                              {"memberId", id},
                                              {"startDate", start},
                                              {"days", days},
                                              {"reason", "Travel"}});
    }
    // Reads a single id, so it is meant for a member with one freeze.
    std::string only_freeze_id() { return text("SELECT id FROM subscription_freezes WHERE member_id = ?1", member_id); }
    Reply unfreeze(const std::string& freeze_id) {
        return app.call("unfreeze_member", Json{{"token", admin}, {"freezeId", freeze_id}});
    }
    // The row id breaks the tie when two periods were created at the same millisecond.
    std::string latest_period_end() {
        return text("SELECT end_date FROM subscriptions WHERE member_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT 1",
                    member_id);
    }
    // Moves a stored freeze into the past, as if it had been created `days_ago` days ago.
    void age_freeze(std::int64_t days_ago, std::int64_t days) {
        // Changes the freeze rows of all members, so a test should hold just one. Only the dates
        // move: the status and the end dates that were already pushed out stay. For 4 days ago and
        // 10 days the freeze runs from day(-4) to day(5).
        exec("UPDATE subscription_freezes SET start_date = ?1, end_date = ?2", day(-days_ago), day(-days_ago + days - 1));
    }
};

TEST_F(FreezesTest, RefusalsComeInTheirOrder) {
    add_current_member(member_id);
    // The end date belongs to the case, because whether a subscription has expired or a start
    // comes too late depends on it.
    struct Case {
        const char* scenario;
        std::string member, start;
        std::int64_t days, end_in_days;
        const char* error;
    };
    // Some rows break two rules at once, so the error shows which check comes first: 0 days for an
    // unknown member reports the days, and an expired subscription with a past start reports the
    // expiry. Others sit just past a limit: 3,651 days, a start on day(31) with the end on
    // day(30), and 31 days against an allowance of 30.
    const Case cases[] = {
        {"days 0 wins over an unknown member", "nobody", day(), 0, 30, "Invalid number of days"},
        {"unknown member", "nobody", day(), 5, 30, "Member not found"},
        {"more than ten years", member_id, day(), 3'651, 30, "Invalid number of days"},
        {"two billion days", member_id, day(), 2'000'000'000, 30, "Invalid number of days"},
        {"expired wins over a past start", member_id, day(-3), 5, -1,
         "An expired subscription can't be frozen"},
        {"not a date", member_id, "next week", 5, 30, "The freeze start date must be a valid date (YYYY-MM-DD)"},
        {"not a calendar date", member_id, "2030-02-30", 5, 30,
         "The freeze start date must be a valid date (YYYY-MM-DD)"},
        {"start in the past", member_id, day(-1), 5, 30, "The freeze start date can't be in the past"},
        {"start after the end date", member_id, day(31), 5, 30,
         "The freeze must start on or before the subscription's end date"},
        {"beyond the allowance", member_id, day(), 31, 30,
         "The maximum freeze is 30 days; the member has 30 days left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        exec("UPDATE members SET subscription_end_date = ?1", day(c.end_in_days));
        EXPECT_EQ(freeze(c.start, c.days, c.member).error, c.error);
        EXPECT_EQ(count("SELECT COUNT(*) FROM subscription_freezes"), 0);
        EXPECT_EQ(audits("freeze_member"), 0);
    }
}

TEST_F(FreezesTest, AFreezeNeverMovesTheEndDateOffTheCalendar) {
    add_current_member(member_id);
    // An allowance of 3,650 days rules out that the refusal below is about days left.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('max_freeze_days', '3650')");
    exec("UPDATE members SET subscription_end_date = '9999-12-25'");
    // 25 December plus 7 days would pass 9999-12-31, the last day a four-digit year can hold. Six
    // days land exactly on it and are accepted further down.
    EXPECT_EQ(freeze(day(), 7).error, "Invalid number of days");
    EXPECT_EQ(count("SELECT COUNT(*) FROM subscription_freezes"), 0);
    EXPECT_EQ(member(member_id)["subscriptionEndDate"], "9999-12-25");

    EXPECT_EQ(freeze(day(), 6).value["subscriptionEndDate"], "9999-12-31");
    // The member can still be saved from the form afterwards.
    Json record = member(member_id);
    EXPECT_TRUE(app.call("update_member", Json{{"token", admin}, {"member", record}}).ok);
}

TEST_F(FreezesTest, FreezingTodayMovesBothEndDates) {
    add_current_member(member_id, "male", 0);  // the subscription ends today: still frozen
    const Json after = freeze(day(), 7).value;
    EXPECT_EQ(after["id"], member_id);
    EXPECT_EQ(after["subscriptionEndDate"], day(7));
    // The period row has to move with the member row, or the two would disagree about when the
    // subscription ends.
    EXPECT_EQ(latest_period_end(), day(7));
    // Today is the first of the seven days, so the last frozen day is day(6), while the end date
    // moves by the full 7.
    EXPECT_EQ(member(member_id)["frozenUntil"], day(6));
    const Json row = app.ok("get_active_freezes", {{"token", admin}})[0];
    EXPECT_EQ(row["status"], "active");
    EXPECT_EQ(row["startDate"], day());
    EXPECT_EQ(row["endDate"], day(6));
    EXPECT_EQ(row["days"], 7);
    EXPECT_EQ(row["reason"], "Travel");
    EXPECT_EQ(row["memberName"], "Member 1700000000001");
    EXPECT_EQ(row["userName"], "Club Manager");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'freeze_member'"), "7 days from " + day());
    // A second freeze while one runs, or one is still to come, is refused.
    EXPECT_EQ(freeze(day(2), 3).error, "The member already has an active freeze");
}

TEST_F(FreezesTest, ScheduledFreezeCancelledBeforeItStartsGivesAllDaysBack) {
    add_current_member(member_id);
    EXPECT_TRUE(freeze(day(7), 5).ok);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes"), "scheduled");
    // The end date moves when the freeze is booked and not when it starts: 30 + 5 = 35.
    EXPECT_EQ(member(member_id)["subscriptionEndDate"], day(35));
    EXPECT_EQ(freeze(day(), 1).error, "The member already has an active freeze");

    EXPECT_TRUE(unfreeze(only_freeze_id()).ok);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes"), "cancelled");
    // No day was used, so the row stays with 0 days and both end dates go back to day(30).
    EXPECT_EQ(count("SELECT days FROM subscription_freezes"), 0);
    EXPECT_EQ(member(member_id)["subscriptionEndDate"], day(30));
    EXPECT_EQ(latest_period_end(), day(30));
    EXPECT_EQ(audits("unfreeze_member"), 1);
    // Ending it again is refused and leaves no second audit row.
    EXPECT_EQ(unfreeze(only_freeze_id()).error, "The freeze doesn't exist or has already ended");
    EXPECT_EQ(unfreeze("no-such-freeze").error, "The freeze doesn't exist or has already ended");
    EXPECT_EQ(audits("unfreeze_member"), 1);
}

TEST_F(FreezesTest, UnfreezingPartWayKeepsTheDaysUsed) {
    add_current_member(member_id);
    freeze(day(), 10);
    age_freeze(4, 10);  // began four days ago
    EXPECT_TRUE(unfreeze(only_freeze_id()).ok);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes"), "completed");
    // Four days were used, day(-4) to day(-1), and today isn't one of them. The end date had gone
    // to day(40) and the six unused days come off, which gives day(34).
    EXPECT_EQ(count("SELECT days FROM subscription_freezes"), 4);
    EXPECT_EQ(text("SELECT end_date FROM subscription_freezes"), day(-1));
    EXPECT_EQ(member(member_id)["subscriptionEndDate"], day(34));
}

TEST_F(FreezesTest, FreezeThatRanItsCourseKeepsItsPlannedEnd) {
    add_current_member(member_id);
    freeze(day(), 3);
    age_freeze(10, 3);  // ran from ten days ago to eight days ago
    // The row is still stored as active, since age_freeze changes only dates. The list must
    // therefore look at the dates too and leave out a freeze that is over.
    EXPECT_TRUE(app.ok("get_active_freezes", {{"token", admin}}).empty());
    EXPECT_TRUE(unfreeze(only_freeze_id()).ok);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes"), "completed");
    // All three days were used, so nothing is taken back and the end date stays at 30 + 3 = 33.
    // The stored end stays at day(-8) and isn't moved to yesterday, as it is for a freeze ended
    // part-way.
    EXPECT_EQ(count("SELECT days FROM subscription_freezes"), 3);
    EXPECT_EQ(text("SELECT end_date FROM subscription_freezes"), day(-8));
    EXPECT_EQ(member(member_id)["subscriptionEndDate"], day(33));
}

TEST_F(FreezesTest, AllowanceFollowsPackageSettingAndRenewal) {
    add_current_member(member_id);
    // 25 days used since the newest period leave 5.
    exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status, days, created_at)\n"
         "VALUES ('old', ?1, '2020-01-01', '2020-01-25', 'completed', 25, ?2)",
         std::string(member_id), now_ms());
    // 30 - 25 leaves 5, so 6 days are too many. The freeze dates lie in 2020 and still count,
    // because what matters is when the row was created.
    EXPECT_EQ(freeze(day(), 6).error, "The maximum freeze is 30 days; the member has 5 days left");
    const Json summary = app.ok("get_member_freezes", {{"token", admin}, {"memberId", member_id}});
    EXPECT_EQ(summary["maxDays"], 30);
    EXPECT_EQ(summary["usedDays"], 25);
    EXPECT_EQ(summary["remainingDays"], 5);
    EXPECT_EQ(summary["freezes"].size(), 1u);

    // A lowered allowance never reports negative days left.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('max_freeze_days', '20')");
    // 20 - 25 would be -5, which is reported as 0.
    EXPECT_EQ(freeze(day(), 1).error, "The maximum freeze is 20 days; the member has 0 days left");
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('max_freeze_days', 'lots')");
    // A setting that isn't a number falls back to 30 days.
    EXPECT_EQ(app.ok("get_member_freezes", {{"token", admin}, {"memberId", member_id}})["maxDays"], 30);

    // The package's own allowance wins over the setting.
    exec("INSERT INTO packages (id, name, price, duration_days, created_at, max_freeze_days) "
         "VALUES ('PKG-1', 'Gold', 900, 90, 0, 60)");
    exec("UPDATE members SET package_id = 'PKG-1'");
    // The package allows 60 days and 25 are used, which leaves 35.
    EXPECT_EQ(app.ok("get_member_freezes", {{"token", admin}, {"memberId", member_id}})["remainingDays"], 35);

    // A renewal starts the allowance over.
    exec("UPDATE members SET package_id = NULL");
    // Instead of adding a new period, this puts the old freeze before the existing one. Its 25
    // days no longer count, so the full 30 are free again.
    exec("UPDATE subscription_freezes SET created_at = 1");
    EXPECT_TRUE(freeze(day(), 30).ok);
}

TEST_F(FreezesTest, GenderScopedStaffWorkOnlyOnTheirMembers) {
    add_current_member(member_id, "male");
    add_current_member("1700000000002", "female");
    const std::string women_desk = sign_in_with_keys(app, admin, {"members:view", "members:edit"}, "female");
    EXPECT_EQ(freeze(day(), 3, member_id, women_desk).error, "You're not allowed to see this member's data");
    EXPECT_TRUE(freeze(day(), 3, "1700000000002", women_desk).ok);
    // The administrator's freeze gives the man one as well, so the list below has a row that it
    // must hide from the women's desk.
    EXPECT_TRUE(freeze(day(), 3).ok);
    const Json listed = app.ok("get_active_freezes", {{"token", women_desk}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["memberId"], "1700000000002");
    EXPECT_EQ(app.error("get_member_freezes", {{"token", women_desk}, {"memberId", member_id}}),
              "You're not allowed to see this member's data");
    const std::string his_freeze = only_freeze_id();
    // The call names only a freeze, so the back end has to look up its member before it can
    // compare the gender.
    EXPECT_EQ(app.error("unfreeze_member", {{"token", women_desk}, {"freezeId", his_freeze}}),
              "You're not allowed to see this member's data");
    // Permission to view members isn't enough to freeze one.
    EXPECT_EQ(app.error("freeze_member", {{"token", sign_in_with_keys(app, admin, {"members:view"})},
                                          {"memberId", member_id},
                                          {"startDate", day()},
                                          {"days", 1}}),
              "PERMISSION_DENIED:members:edit");
}

}  // namespace
}  // namespace zarvo::testing
