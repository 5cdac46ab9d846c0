// A member at the door: visits recorded once per cool-down, session packs, blocks, freezes.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"

namespace zarvo::testing {
namespace {

// These tests scan a member in through the check-in command and then read the reply and the tables
// to see what the scan changed. Each one adds a member, shapes the starting state with direct SQL
// (cool-down setting, session counters, a running freeze, a block) and scans once or more. A scan
// either gives a JSON value or an error text, and the order in which the back end decides between
// them is much of what is tested. The last test covers the separate lookup that turns a card code,
// id or phone number into a member.
class CheckinTest : public VisitsFixture {
protected:
    // The value is text, so a test can also store something that isn't a number. Replacing the row
    // lets one test change the cool-down several times.
    void set_cooldown(const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('checkin_cooldown_min', ?1)", value);
    }
    void set_sessions(const std::string& id, std::int64_t total, std::int64_t used) {
        exec("UPDATE members SET sessions_total = ?1, sessions_used = ?2 WHERE id = ?3", total, used, id);
    }
    // A freeze of `days` days that began `began_days_ago` days ago, pushing the end dates as a freeze does.
    void running_freeze(const std::string& id, std::int64_t began_days_ago, std::int64_t days) {
        // The first day counts as frozen, so the last one is the start plus days minus one: a
        // 10-day freeze begun 3 days ago runs from day(-3) to day(6).
        exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status, days, created_at)\n"
             "VALUES ('fz-1', ?1, ?2, ?3, 'active', ?4, 0)",
             id, day(-began_days_ago), day(-began_days_ago + days - 1), days);
        // The 30 is the end date the member has from add_current_member by default. The date is
        // set and not added to, so the helper fits only members created with that default: 10 days
        // give day(40).
        exec("UPDATE members SET subscription_end_date = ?1 WHERE id = ?2", day(30 + days), id);
    }
};

TEST_F(CheckinTest, SecondScanInsideCooldownIsADuplicateThatRecordsNothing) {
    add_current_member("1700000000001");
    const Json first = checkin("1700000000001").value;
    EXPECT_EQ(first["duplicate"], false);
    EXPECT_EQ(first["unfrozen"], false);
    EXPECT_TRUE(first["sessionsLeft"].is_null());
    EXPECT_EQ(first["totalVisits"], 1);
    EXPECT_EQ(first["visitsThisMonth"], 1);
    // The reply's last visit is the one before this scan, so a first visit reports none. The
    // duplicate below reports the first scan's own timestamp instead.
    EXPECT_TRUE(first["lastVisit"].is_null());
    EXPECT_EQ(first["streakWeeks"], 0);
    EXPECT_EQ(first["newBadges"], Json::array());
    EXPECT_TRUE(first["challenge"].is_null());
    const std::int64_t stamped = count("SELECT timestamp FROM attendance_logs WHERE member_id = ?1", "1700000000001");

    const Json second = checkin("1700000000001").value;
    EXPECT_EQ(second["duplicate"], true);
    EXPECT_EQ(second["totalVisits"], 1);
    EXPECT_EQ(second["lastVisit"], stamped);
    EXPECT_EQ(visits("1700000000001"), 1);
    // Neither the recorded visit nor the duplicate leaves an audit row under this action.
    EXPECT_EQ(audits("log_checkin"), 0);
}

TEST_F(CheckinTest, CooldownSetting) {
    struct Case {
        const char* value;  // nullptr: the setting is missing
        bool second_is_duplicate;
    };
    // Zero or less turns the cool-down off, so both scans are recorded. Text that isn't a number
    // and a missing setting fall back to a default that still covers two scans in a row.
    const Case cases[] = {{"0", false}, {"-5", false}, {"abc", true}, {nullptr, true}, {"60", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        // The same id is added again in every case and its visits are counted from zero, so
        // nothing of the previous case may remain.
        exec("DELETE FROM members");
        exec("DELETE FROM settings WHERE key = 'checkin_cooldown_min'");
        if (c.value) set_cooldown(c.value);
        add_current_member("1700000000001");
        EXPECT_EQ(checkin("1700000000001").value["duplicate"], false);
        EXPECT_EQ(checkin("1700000000001").value["duplicate"], c.second_is_duplicate);
        EXPECT_EQ(visits("1700000000001"), c.second_is_duplicate ? 1 : 2);
    }
}

TEST_F(CheckinTest, VisitStampedInTheFutureKeepsTheMemberInsideTheCooldown) {
    add_current_member("1700000000001");
    // Three hours ahead, 10,800,000 ms, as a clock that was later set back could leave behind. The
    // time since the last visit is then negative, and that must count as inside the cool-down and
    // not as long ago.
    exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'kiosk')", "1700000000001",
         now_ms() + 3 * 3'600'000);
    EXPECT_EQ(checkin("1700000000001").value["duplicate"], true);
}

TEST_F(CheckinTest, SessionPackIsUsedUpAndRefusedBeforeTheDuplicateTest) {
    add_current_member("1700000000001");
    // One session is left: the scan raises the used count from 9 to 10 and reports 10 - 10 = 0.
    set_sessions("1700000000001", 10, 9);
    const Json last = checkin("1700000000001").value;
    EXPECT_EQ(last["sessionsLeft"], 0);
    EXPECT_EQ(count("SELECT sessions_used FROM members WHERE id = ?1", "1700000000001"), 10);
    // Still inside the cool-down, yet the member hears that the pack is used up.
    EXPECT_EQ(checkin("1700000000001").error, "NO_SESSIONS");
    EXPECT_EQ(visits("1700000000001"), 1);

    // With the cool-down off the scan can't be a duplicate, so the refusal comes from the pack
    // alone.
    set_cooldown("0");
    EXPECT_EQ(checkin("1700000000001").error, "NO_SESSIONS");

    // A duplicate uses no session and reports what is left.
    set_cooldown("60");
    // The visit from the first scan is still in the log, so the next scan is a duplicate under the
    // 60-minute setting. It reports 10 - 4 = 6 and leaves the used count at 4.
    set_sessions("1700000000001", 10, 4);
    const Json duplicate = checkin("1700000000001").value;
    EXPECT_EQ(duplicate["duplicate"], true);
    EXPECT_EQ(duplicate["sessionsLeft"], 6);
    EXPECT_EQ(count("SELECT sessions_used FROM members WHERE id = ?1", "1700000000001"), 4);
}

TEST_F(CheckinTest, BlockedMembersAreTurnedAwayWithTheirReason) {
    add_current_member("1700000000001");
    app.ok("set_member_block", {{"token", admin}, {"memberId", "1700000000001"}, {"blocked", true}, {"reason", "Unpaid fees"}});
    EXPECT_EQ(checkin("1700000000001").error, "BLOCKED:Unpaid fees");
    // Blocking again without a reason drops the earlier one, which leaves nothing after the colon
    // in the error.
    app.ok("set_member_block", {{"token", admin}, {"memberId", "1700000000001"}, {"blocked", true}});
    EXPECT_EQ(checkin("1700000000001").error, "BLOCKED:");
    EXPECT_EQ(visits("1700000000001"), 0);
    // Only exactly 1 blocks.
    exec("UPDATE members SET blocked = 2 WHERE id = ?1", std::string("1700000000001"));
    EXPECT_TRUE(checkin("1700000000001").ok);
}

TEST_F(CheckinTest, CheckingInEndsARunningFreeze) {
    add_current_member("1700000000001");
    running_freeze("1700000000001", 3, 10);
    const Json result = checkin("1700000000001").value;
    EXPECT_EQ(result["unfrozen"], true);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes WHERE id = ?1", "fz-1"), "completed");
    // The days used are day(-3), day(-2) and day(-1). Today isn't counted, because the member is
    // back, so the stored end becomes yesterday.
    EXPECT_EQ(count("SELECT days FROM subscription_freezes WHERE id = ?1", "fz-1"), 3);
    EXPECT_EQ(text("SELECT end_date FROM subscription_freezes WHERE id = ?1", "fz-1"), day(-1));
    // The seven days not used come off the end date again.
    EXPECT_EQ(member("1700000000001")["subscriptionEndDate"], day(33));

    // A duplicate scan after that finds no freeze to end.
    EXPECT_EQ(checkin("1700000000001").value["unfrozen"], false);
}

TEST_F(CheckinTest, DuplicateScanStillEndsTheFreeze) {
    add_current_member("1700000000001");
    checkin("1700000000001");
    // A freeze that began today has no used day yet, so ending it gives "cancelled" and not
    // "completed". The scan before it puts the member inside the cool-down.
    running_freeze("1700000000001", 0, 5);
    const Json result = checkin("1700000000001").value;
    EXPECT_EQ(result["duplicate"], true);
    EXPECT_EQ(result["unfrozen"], true);
    EXPECT_EQ(text("SELECT status FROM subscription_freezes WHERE id = ?1", "fz-1"), "cancelled");
}

TEST_F(CheckinTest, NoSessionsLeavesTheFreezeRunning) {
    add_current_member("1700000000001");
    set_sessions("1700000000001", 8, 8);
    running_freeze("1700000000001", 2, 10);
    EXPECT_EQ(checkin("1700000000001").error, "NO_SESSIONS");
    EXPECT_EQ(text("SELECT status FROM subscription_freezes WHERE id = ?1", "fz-1"), "active");
    // 30 + 10 = 40: a refused scan must not give the freeze days back, or the member would lose
    // them without getting in.
    EXPECT_EQ(member("1700000000001")["subscriptionEndDate"], day(40));
}

TEST_F(CheckinTest, WhoMayCheckWhomIn) {
    add_current_member("1700000000001", "male");
    const std::string nobody = sign_in_with_keys(app, admin, {"members:view"});
    const std::string log_keeper = sign_in_with_keys(app, admin, {"attendance:view"});
    const std::string women_desk = sign_in_with_keys(app, admin, {"checkin:create"}, "female");
    EXPECT_EQ(checkin("1700000000001", nobody).error, "PERMISSION_DENIED:checkin:create");
    EXPECT_EQ(checkin("1700000000001", women_desk).error, "You're not allowed to see this member's data");
    // An unknown id is reported as such even to staff limited to one gender, since there is no
    // member whose gender could be compared.
    EXPECT_EQ(checkin("nobody-here", women_desk).error, "Member not found");
    // Permission to view attendance is enough to check someone in, although the refusal above
    // names only checkin:create.
    EXPECT_TRUE(checkin("1700000000001", log_keeper).ok);
    // An ended subscription is the screens' concern, not the back end's.
    exec("UPDATE members SET subscription_end_date = ?1", day(-40));
    // The log keeper's scan has just been recorded. Without this the next scan would be answered
    // as a duplicate and not as a fresh visit.
    set_cooldown("0");
    EXPECT_TRUE(checkin("1700000000001").ok);
}

TEST_F(CheckinTest, LookupByCardCodeIdOrPhone) {
    Json record = member_record("1700000000001", "Karim");
    record["qrCode"] = "MEM-000123";
    record["phoneNumber"] = "01099887766";
    add_member(record);
    const auto lookup = [&](const std::string& code, const std::string& token) {
        return app.ok("get_member_by_qr", {{"token", token}, {"code", code}});
    };
    // Blanks and tabs around a scanned code are dropped, but its case must match, as the next line
    // shows.
    EXPECT_EQ(lookup("  MEM-000123 \t", admin)["id"], "1700000000001");
    EXPECT_TRUE(lookup("mem-000123", admin).is_null());
    EXPECT_EQ(lookup("01099887766", admin)["fullName"], "Karim");
    const Json by_id = lookup("1700000000001", admin);
    EXPECT_EQ(by_id["qrCode"], "MEM-000123");
    EXPECT_EQ(by_id["totalVisits"], 0);
    EXPECT_TRUE(by_id["lastVisit"].is_null());
    const std::string women_desk = sign_in_with_keys(app, admin, {}, "female");
    // Lookup answers null for a member outside the account's gender, just as for an unknown code,
    // where check-in gives an error.
    EXPECT_TRUE(lookup("MEM-000123", women_desk).is_null());
}

}  // namespace
}  // namespace zarvo::testing
