// Referrals: the referrer's bonus days given while a member is registered, and the overview.
#include <gtest/gtest.h>

#include <string>

#include "growth/referrals.hpp"
#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

// Tests here act through the app's commands and then read the tables with plain SQL, so a wrong
// reply and a wrong row are caught apart. The helpers fill the settings, referrers and referral
// rows that a case needs, and `add_member` with `referredBy` does the rewarding.
class ReferralsTest : public MemberFixture {
protected:
    // Taken in the club's time zone, not in UTC. Dates in the tests are offsets from this day
    // through `add_days`, so they line up with what the app calls today.
    const std::string today = date_from_ms(now_ms(), club_offset_minutes);

    // Takes text so that values which are not numbers can be stored too. REPLACE lets a loop
    // overwrite the value of the case before it.
    void set_reward_days(const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('referral_reward_days', ?1)", value);
    }
    // The phone is derived from the id, so a test can work out what to expect: id 1700000000001
    // gives 01091700000000001.
    void add_referrer(const std::string& id, const std::string& end_date, const std::string& gender = "male") {
        Json record = member_record(id, "Referrer " + id, gender);
        record["phoneNumber"] = "0109" + id;
        record["subscriptionEndDate"] = end_date;
        add_member(record);
    }
    // Hands back the raw reply and checks nothing, because some callers expect a refusal. An empty
    // token stands for the admin's.
    Reply register_referred(const std::string& id, const std::string& referrer, const std::string& gender = "male",
                            const std::string& token = "") {
        return app.call("add_member", Json{{"token", token.empty() ? admin : token},
                                           {"member", member_record(id, "New " + id, gender)},
                                           {"referredBy", referrer}});
    }
    // A referral row written straight into the table, for times a registration cannot give.
    void store_referral(const std::string& referrer, const std::string& referred, std::int64_t created_at,
                        std::int64_t days = 7) {
        // This touches neither the referrer's end date nor the member's `referred_by`; it feeds
        // the overview's lists and counts alone. The id joins both ids, so different pairs get
        // different rows.
        exec("INSERT INTO referrals (id, referrer_id, referred_id, reward_days, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             referrer + ">" + referred, referrer, referred, days, created_at);
    }
    // A null `member_id` asks for the latest referrals of the whole club; an id narrows that list
    // to one member.
    Json overview(const Json& member_id = nullptr, const std::string& token = "") {
        return app.ok("get_referrals", {{"token", token.empty() ? admin : token}, {"memberId", member_id}});
    }
    std::string end_date(const std::string& id) {
        return text("SELECT subscription_end_date FROM members WHERE id = ?1", id);
    }
};

// The function is given today as a plain argument, here always 2025-05-05, so the results do not
// depend on the clock.
TEST(ReferralEndDate, AnEndedSubscriptionCountsFromTodayARunningOneIsLengthened) {
    struct Case {
        const char* scenario;
        const char* end_date;
        std::int64_t days;
        const char* expected;
    };
    // With an ended subscription, today is itself the first bonus day: 7 days from the 5th run
    // through the 11th. One that ends today is still running, so the days are added to its end and
    // 5 + 7 gives the 12th. The cut date shows that dates are compared as text: "2025-05" is a
    // prefix of "2025-05-05", sorts before it and counts as ended.
    const Case cases[] = {
        {"ten days past", "2025-04-25", 7, "2025-05-11"},
        {"ended yesterday", "2025-05-04", 7, "2025-05-11"},
        {"ends today", "2025-05-05", 7, "2025-05-12"},
        {"runs to the 20th", "2025-05-20", 7, "2025-05-27"},
        {"across the year", "2025-12-30", 3, "2026-01-02"},
        {"a cut date sorts before today", "2025-05", 7, "2025-05-11"},
    };
    for (const Case& c : cases) EXPECT_EQ(referral_end_date(c.end_date, "2025-05-05", c.days), c.expected) << c.scenario;
}

TEST(ClubMonthStart, TheMonthTurnsAtMidnightInTheClubsTimeZone) {
    // Reads the date as midnight UTC (offset 0) and adds minutes, so a case names an exact UTC
    // moment. The result of the parse is used unchecked, so the dates passed in have to be valid.
    const auto at = [](const char* date, std::int64_t utc_minutes) {
        return *parse_date_ms(date, 0) + utc_minutes * ms_per_minute;
    };
    struct Case {
        const char* scenario;
        std::int64_t now;
        const char* month_start;
    };
    // The cases pin the turn to 22:00 UTC, which is midnight for a club two hours ahead. One
    // minute earlier, at 21:59, the month is still the old one.
    const Case cases[] = {
        {"23:30 UTC on the last day is next month", at("2025-05-31", 23 * 60 + 30), "2025-06-01"},
        {"21:59 UTC on the last day is still this month", at("2025-05-31", 21 * 60 + 59), "2025-05-01"},
        {"22:00 UTC on new year's eve", at("2024-12-31", 22 * 60), "2025-01-01"},
        {"the middle of the month", at("2024-02-15", 12 * 60), "2024-02-01"},
    };
    for (const Case& c : cases) {
        // The expected moment is local midnight on the first, so it is parsed with the club's
        // offset and not with 0 as in `at`.
        EXPECT_EQ(club_month_start_ms(c.now), *parse_date_ms(c.month_start, club_offset_minutes)) << c.scenario;
    }
}

// Each case registers one new member with a referrer of its own, then checks the reward wherever
// it is recorded: the reply, the referrer's end date, their newest period, the new member, the
// referral row and the audit log.
TEST_F(ReferralsTest, TheRewardFollowsTheSettingAndTheReferrersEndDate) {
    struct Case {
        const char* scenario;
        const char* setting;
        std::int64_t end_offset;  // the referrer's end date, days from today
        std::int64_t days;
        std::int64_t new_end_offset;
    };
    // For an ended subscription today is day one, so -10 with 7 days gives 6, not 7. For a running
    // one the days are added to the end: 15 + 7 = 22. A reward of 0 leaves even a past end date
    // alone, text that is no number falls back to 7, and the cap gives 15 + 365 = 380.
    const Case cases[] = {
        {"expired ten days ago", "7", -10, 7, 6},
        {"ended yesterday", "7", -1, 7, 6},
        {"running", "7", 15, 7, 22},
        {"setting 0", "0", -10, 0, -10},
        {"a negative setting counts as 0", "-3", 15, 0, 15},
        {"not a number", "abc", 15, 7, 22},
        // Stored before the range was checked: read as the most a reward may be.
        {"a year at most", "999999999999", 15, 365, 380},
    };
    // Gives each case fresh ids, so that no reward is added on top of an earlier one. After the
    // loop it equals the number of cases, which the row count below relies on.
    int n = 0;
    for (const Case& c : cases) {
        const std::string referrer = "17000000001" + std::to_string(n);
        // The increment belongs on this second use, so that referrer and referred member share the
        // same number.
        const std::string referred = "17000000002" + std::to_string(n++);
        set_reward_days(c.setting);
        add_referrer(referrer, add_days(today, c.end_offset));
        const Reply reply = register_referred(referred, referrer);
        ASSERT_TRUE(reply.ok) << c.scenario << ": " << reply.error;
        const Json expected = {{"referrerId", referrer},
                               {"referrerName", "Referrer " + referrer},
                               {"referrerPhone", "0109" + referrer},
                               {"days", c.days},
                               {"newEndDate", add_days(today, c.new_end_offset)}};
        // Comparing the dumped text covers the whole object at once, so a missing or an additional
        // key fails as well.
        EXPECT_EQ(reply.value.dump(), expected.dump()) << c.scenario;
        EXPECT_EQ(end_date(referrer), add_days(today, c.new_end_offset)) << c.scenario;
        // The newest period ends with the member, as after a freeze.
        EXPECT_EQ(text("SELECT end_date FROM subscriptions WHERE member_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT 1",
                       referrer),
                  add_days(today, c.new_end_offset))
            << c.scenario;
        EXPECT_EQ(text("SELECT referred_by FROM members WHERE id = ?1", referred), referrer) << c.scenario;
        EXPECT_EQ(count("SELECT reward_days FROM referrals WHERE referred_id = ?1", referred), c.days) << c.scenario;
        EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'referral_reward' AND resource_id = ?1 "
                       "AND resource_type = 'members'",
                       referrer),
                  std::to_string(c.days) + " days")
            << c.scenario;
    }
    // One row per case, the cases worth 0 days included: the referral is recorded even when it
    // earns nothing. Each row also names the account that registered the member.
    EXPECT_EQ(count("SELECT COUNT(*) FROM referrals WHERE user_id = ?1", user_id_of(app, admin)), n);
    // The overview reads the setting by the same rules as the registration: a negative value shows
    // as 0, and text that is no number as 7.
    set_reward_days("-3");
    EXPECT_EQ(overview()["rewardDays"], 0);
    set_reward_days("abc");
    EXPECT_EQ(overview()["rewardDays"], 7);
}

TEST_F(ReferralsTest, NoRewardForTheMemberThemselvesOrAReferrerWhoIsNotAMember) {
    // The first pair names the new member as their own referrer, the second an id that no member
    // has. Neither is an error: the registration goes through and the reply is null in place of a
    // reward.
    for (const auto& [member, referrer] : {std::pair{"1700000000001", "1700000000001"}, std::pair{"1700000000002", "ghost"}}) {
        const Reply reply = register_referred(member, referrer);
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_TRUE(reply.value.is_null()) << referrer;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM referrals"), 0);
    // The unusable referrer is not kept on the new member either, so `referred_by` stays null.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE referred_by IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'referral_reward'"), 0);
}

// A trigger makes one late write fail while the others could succeed. The registration has to be a
// single transaction for the counts, the card, the lead and the referrer's end date to come out
// unchanged.
TEST_F(ReferralsTest, AFailedLeadOrReferralWriteUndoesTheWholeRegistration) {
    struct Case {
        const char* scenario;
        const char* trigger;
        Json extra;
    };
    // The first case names no lead, so the referral insert is the write that fails. The second
    // passes both, and its trigger blocks the update of the lead instead.
    const Case cases[] = {
        {"referral row",
         "CREATE TRIGGER refuse BEFORE INSERT ON referrals BEGIN SELECT RAISE(ABORT, 'boom'); END",
         {{"referredBy", "1700000000001"}}},
        {"lead row",
         "CREATE TRIGGER refuse BEFORE UPDATE ON leads BEGIN SELECT RAISE(ABORT, 'boom'); END",
         {{"leadId", "LEAD-1"}, {"referredBy", "1700000000001"}}},
    };
    add_referrer("1700000000001", add_days(today, 5));
    exec("INSERT INTO leads (id, name, phone) VALUES ('LEAD-1', 'Asked', '0100')");
    // Counted after the referrer and the lead are in place, so their own rows belong to the
    // baseline.
    const std::int64_t before =
        count("SELECT (SELECT COUNT(*) FROM members) + (SELECT COUNT(*) FROM subscriptions) +"
              " (SELECT COUNT(*) FROM payments) + (SELECT COUNT(*) FROM audit_logs) + (SELECT COUNT(*) FROM referrals)");
    for (const Case& c : cases) {
        exec(c.trigger);
        Json arguments = c.extra;
        arguments["token"] = admin;
        Json record = member_record("1700000000002", "Brought");
        // Gives the registration a card code to write as well, so that the undo has to cover
        // `qr_codes` too.
        record["qrCode"] = "MEM-000002";
        arguments["member"] = record;
        // The trigger's own message comes back as the command's error, which proves that the
        // planned write failed and not some earlier check.
        EXPECT_EQ(app.error("add_member", arguments), "boom") << c.scenario;
        // Both triggers share one name, so the first must go before the next case can create its
        // own.
        exec("DROP TRIGGER refuse");

        EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM members) + (SELECT COUNT(*) FROM subscriptions) +"
                        " (SELECT COUNT(*) FROM payments) + (SELECT COUNT(*) FROM audit_logs) +"
                        " (SELECT COUNT(*) FROM referrals)"),
                  before)
            << c.scenario;
        EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes"), 0) << c.scenario;
        // The extension of the referrer's subscription is part of the same undo: still 5 days from
        // today, not 5 plus the reward.
        EXPECT_EQ(end_date("1700000000001"), add_days(today, 5)) << c.scenario;
        // The lead was inserted without a status, so "new" is the table's default and shows that
        // the lead was not marked.
        EXPECT_EQ(text("SELECT status FROM leads WHERE id = ?1", "LEAD-1"), "new") << c.scenario;
    }
}

TEST_F(ReferralsTest, TheOverviewRanksReferrersAndListsTheLatestReferrals) {
    set_reward_days("5");
    add_referrer("1700000000001", add_days(today, 10));
    ASSERT_TRUE(register_referred("1700000000002", "1700000000001").ok);
    ASSERT_TRUE(register_referred("1700000000003", "1700000000001").ok);
    EXPECT_EQ(end_date("1700000000001"), add_days(today, 20));  // two referrals, two extensions

    // Two referrers with one referral each: the newer one ranks first. One referrer is gone.
    add_referrer("1700000000004", today);
    add_referrer("1700000000005", today);
    const std::int64_t month_start = club_month_start_ms(now_ms());
    // The three stored rows sit at the month's first millisecond and just before it, which fixes
    // both their order and the month they count in. Their days differ on purpose: the referrer
    // with 2 days still ranks above the one with 3, because the count and then the newest referral
    // decide.
    store_referral("1700000000004", "1700000000002", month_start, 2);
    store_referral("1700000000005", "1700000000003", month_start - 1, 3);
    store_referral("deleted", "1700000000004", month_start - 2);

    const Json all = overview();
    // Three places for four referrers: the deleted one gets no rank, though the row still counts
    // in `total`.
    ASSERT_EQ(all["top"].size(), 3u);
    EXPECT_EQ(all["top"][0]["memberId"], "1700000000001");
    EXPECT_EQ(all["top"][0]["count"], 2);
    // Two referrals at the 5 days set above.
    EXPECT_EQ(all["top"][0]["days"], 10);
    EXPECT_EQ(all["top"][0]["phone"], "01091700000000001");
    EXPECT_TRUE(all["top"][0]["photo"].is_null());
    // `lastAt` is the time of the referrer's newest referral, which is also the newest of the club
    // here.
    EXPECT_EQ(all["top"][0]["lastAt"], all["recent"][0]["createdAt"]);
    EXPECT_EQ(all["top"][1]["memberId"], "1700000000004");
    EXPECT_EQ(all["top"][2]["memberId"], "1700000000005");
    // Newest first: 0 and 1 are the two registrations, 2 to 4 the stored rows in the order they
    // were written.
    ASSERT_EQ(all["recent"].size(), 5u);
    EXPECT_EQ(all["recent"][1]["referrerName"], "Referrer 1700000000001");
    EXPECT_EQ(all["recent"][2]["referredName"], "New 1700000000002");
    // A referrer who no longer exists is shown as a dash, and the row stays in the list.
    EXPECT_EQ(all["recent"][4]["referrerName"], "—");
    EXPECT_EQ(all["recent"][4]["referredName"], "Referrer 1700000000004");
    EXPECT_EQ(all["total"], 5);
    // The two registrations just made and the row stored exactly at the month's start.
    EXPECT_EQ(all["thisMonth"], 3);  // the row stored a millisecond before the month began is last month's
    EXPECT_EQ(all["rewardDays"], 5);

    // One member's referrals: those they made and the one that brought them in; the rest stays the club's.
    const Json one = overview("1700000000004");
    // Member 4 made the referral stored at the month's start and was brought in by the deleted
    // member, so the list holds both sides, newest first.
    ASSERT_EQ(one["recent"].size(), 2u);
    EXPECT_EQ(one["recent"][0]["referrerId"], "1700000000004");
    EXPECT_EQ(one["recent"][1]["referrerId"], "deleted");
    EXPECT_EQ(one["top"], all["top"]);
    EXPECT_EQ(one["total"], 5);
    EXPECT_EQ(one["thisMonth"], 3);

    // The right to register members does not open the overview, which asks for `members:view`.
    const std::string no_view = sign_in_with_keys(app, admin, {"members:create"});
    EXPECT_EQ(app.error("get_referrals", {{"token", no_view}}), "PERMISSION_DENIED:members:view");
}

TEST_F(ReferralsTest, AScopedDeskRewardsAndSeesOnlyItsOwnGender) {
    const std::string desk = sign_in_with_keys(app, admin, {"members:create", "members:view"}, "female");
    add_referrer("1700000000001", add_days(today, 10), "male");
    add_referrer("1700000000002", add_days(today, 10), "female");

    // A referrer of the other gender is refused and the registration is undone.
    EXPECT_EQ(register_referred("1700000000003", "1700000000001", "female", desk).error,
              "You're not allowed to see this member's data");
    // The referrer is refused by the reward step, yet the new member must be gone too. The same id
    // is registered again just below, which works only if nothing of it was left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE id = ?1", "1700000000003"), 0);
    EXPECT_EQ(end_date("1700000000001"), add_days(today, 10));
    const Reply own = register_referred("1700000000003", "1700000000002", "female", desk);
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_EQ(own.value["referrerId"], "1700000000002");

    // Referrals among men, across the genders, and with a deleted member.
    ASSERT_TRUE(register_referred("1700000000004", "1700000000001").ok);
    // Times of 2000 and 1000 milliseconds lie in 1970, so these rows count in `total` but not in
    // `thisMonth`.
    store_referral("1700000000001", "1700000000003", 2000);
    store_referral("deleted", "1700000000003", 1000);

    const Json scoped = overview(nullptr, desk);
    ASSERT_EQ(scoped["top"].size(), 1u);
    EXPECT_EQ(scoped["top"][0]["memberId"], "1700000000002");
    // The desk sees the referral between two women and the one whose referrer is deleted, since
    // the member still there is a woman. The pair of men and the mixed pair are left out.
    ASSERT_EQ(scoped["recent"].size(), 2u);
    EXPECT_EQ(scoped["recent"][0]["referrerId"], "1700000000002");
    EXPECT_EQ(scoped["recent"][1]["referrerName"], "—");
    // Both numbers cover the whole club even for a scoped desk: 4 rows in all, and the two
    // registrations this month.
    EXPECT_EQ(scoped["total"], 4);
    EXPECT_EQ(scoped["thisMonth"], 2);
    EXPECT_EQ(overview()["recent"].size(), 4u);
}

}  // namespace
}  // namespace zarvo::testing
