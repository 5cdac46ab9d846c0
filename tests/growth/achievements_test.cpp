// Weekly visit streaks and achievement badges: the evaluation over a visit history, the command
// that shows them and what a check-in announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "growth/achievements.hpp"
#include "members/visits_fixture.hpp"
#include "support/scoped_state.hpp"
#include "support/test_values.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// An instant given by its local date and time at `offset` minutes east of UTC.
std::int64_t local_time(const std::string& date, std::int64_t hour, std::int64_t minute = 0,
                        std::int64_t offset = club_offset_minutes) {
    // Takes midnight of the date at the offset and adds plain milliseconds, so no clock change is
    // allowed for. At offset 120, 12:00 is 10:00 UTC. The parse result is dereferenced unchecked,
    // so the date must be valid.
    return *parse_date_ms(date, offset) + hour * hour_ms + minute * ms_per_minute;
}

// Wednesday noon at the club; its week runs from Saturday 2024-05-11 to Friday 2024-05-17.
const std::int64_t wednesday_noon = local_time("2024-05-15", 12);

// Saturday of the week `weeks_back` before the current one.
std::string saturday(std::int64_t weeks_back) { return add_days("2024-05-11", -7 * weeks_back); }

// `per_week` visits at 10:00 on Saturday and the days after it, in each of the weeks given; ascending.
std::vector<std::int64_t> weeks_with_visits(const std::vector<std::int64_t>& weeks_back, std::int64_t per_week) {
    // Weeks may come in any order because the result is sorted; callers use its first element as
    // the member's start. For weeks {1, 2, 3} and 2 a week it gives six visits, from 2024-04-20 to
    // 2024-05-05. More than 7 a week would spill into the next one.
    std::vector<std::int64_t> visits;
    for (const std::int64_t week : weeks_back) {
        for (std::int64_t day = 0; day < per_week; ++day) visits.push_back(local_time(add_days(saturday(week), day), 10));
    }
    std::sort(visits.begin(), visits.end());
    return visits;
}

// The reference points into the result's own list, so keep the result in a variable while the
// badge is in use. An unknown key throws, which fails the test with that key's name.
const AchievementBadge& badge(const MemberAchievements& result, const std::string& key) {
    for (const AchievementBadge& b : result.badges) {
        if (b.key == key) return b;
    }
    throw std::runtime_error("no badge " + key);
}

// Badge texts depend on the language, so it is held from the fixture's construction to its
// destruction, around the whole test body.
class EnglishTexts : public ::testing::Test {
    const ScopedLanguage english_{true};
};

using EvaluateAchievementsTest = EnglishTexts;

TEST_F(EvaluateAchievementsTest, StreaksRunFromThisWeekOrTheLast) {
    struct Case {
        const char* scenario;
        std::vector<std::int64_t> visits;
        std::int64_t streak;
        std::int64_t best;
        std::int64_t this_week;
    };
    auto plus = [](std::vector<std::int64_t> visits, std::vector<std::int64_t> more) {
        visits.insert(visits.end(), more.begin(), more.end());
        std::sort(visits.begin(), visits.end());
        return visits;
    };
    // A week counts once it holds 2 visits. The streak is the run ending this week, or last week
    // while this one is still short: three full weeks and one visit now give 3, and a second visit
    // gives 4. With last week short too, it drops to 0. In the last case the empty week 12 splits
    // 13 to 15 from 10 and 11, so the best run is 3.
    const Case cases[] = {
        {"no visit", {}, 0, 0, 0},
        {"Saturday and Friday make a week; the next Saturday starts the next one",
         {local_time(saturday(1), 0, 0), local_time(add_days(saturday(1), 6), 23, 59), local_time(saturday(0), 0, 0)},
         1, 1, 1},
        {"a Saturday alone does not qualify", {local_time(saturday(1), 9), local_time(saturday(0), 9)}, 0, 0, 1},
        {"three weeks before and one visit this week",
         plus(weeks_with_visits({1, 2, 3}, 2), {local_time(saturday(0), 10)}), 3, 3, 1},
        {"a second visit this week joins it to the streak",
         plus(weeks_with_visits({1, 2, 3}, 2), {local_time(saturday(0), 10), local_time("2024-05-14", 18)}), 4, 4, 2},
        {"this week and the last short: no streak, the old run stays best",
         plus(weeks_with_visits({2, 3}, 2), {local_time(saturday(1), 10), local_time(saturday(0), 10)}), 0, 2, 1},
        {"weeks 10, 11, 13, 14 and 15 give a best of three", weeks_with_visits({15, 14, 13, 11, 10}, 2), 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Calling front() on an empty vector is undefined, so the case without visits passes 0 as
        // its start.
        const MemberAchievements result = evaluate_achievements(c.visits, c.visits.empty() ? 0 : c.visits.front(),
                                                                wednesday_noon, club_offset_minutes, 2);
        EXPECT_EQ(result.total_visits, static_cast<std::int64_t>(c.visits.size()));
        EXPECT_EQ(result.streak_weeks, c.streak);
        EXPECT_EQ(result.best_streak, c.best);
        EXPECT_EQ(result.this_week_visits, c.this_week);
        EXPECT_EQ(result.min_visits_per_week, 2);
    }
}

TEST_F(EvaluateAchievementsTest, EarlyAndNightVisitsFollowTheOffset) {
    struct Case {
        std::int64_t utc_hour;
        std::int64_t utc_minute;
        std::int64_t offset;
        std::int64_t early;
        std::int64_t night;
    };
    // The pairs sit on either side of two local limits: early ends at 08:00 and night begins at
    // 21:00. 05:59 UTC at offset 120 is 07:59, so early; 19:00 UTC there is 21:00, so night.
    const Case cases[] = {
        {7, 59, 0, 1, 0},  {8, 0, 0, 0, 0},    {5, 59, 120, 1, 0}, {6, 0, 120, 0, 0},
        {20, 59, 0, 0, 0}, {21, 0, 0, 0, 1},   {18, 59, 120, 0, 0}, {19, 0, 120, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.utc_hour) + ":" + std::to_string(c.utc_minute) + " at " + std::to_string(c.offset));
        // Built at offset 0 so that the table's hours are UTC; c.offset goes to the evaluation
        // alone.
        const std::int64_t visit = local_time("2024-05-14", c.utc_hour, c.utc_minute, 0);
        const MemberAchievements result = evaluate_achievements({visit}, visit, wednesday_noon, c.offset, 1);
        EXPECT_EQ(badge(result, "early").progress, c.early);
        EXPECT_EQ(badge(result, "night").progress, c.night);
    }
    // Friday 22:30 UTC is still last week in UTC, but already Saturday at UTC+2.
    const std::int64_t friday_late = local_time("2024-05-10", 22, 30, 0);
    // The current week begins on Saturday 2024-05-11. At offset 120 the visit falls at 00:30 that
    // day; at offset 0 it is still an hour and a half too early.
    EXPECT_EQ(evaluate_achievements({friday_late}, friday_late, wednesday_noon, 0, 1).this_week_visits, 0);
    EXPECT_EQ(evaluate_achievements({friday_late}, friday_late, wednesday_noon, 120, 1).this_week_visits, 1);
}

TEST_F(EvaluateAchievementsTest, ABadgeIsEarnedAtItsTargetAndProgressIsCapped) {
    // 52 visits: Saturday and Sunday of each of the 26 weeks before this one.
    std::vector<std::int64_t> visits = weeks_with_visits({26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                                          13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                                                         2);
    // The first visit doubles as the member's start. It lies 26 weeks before Saturday 2024-05-11,
    // at 10:00, so 182 + 4 = 186 whole days have passed by Wednesday noon, the progress expected
    // for loyal.
    const MemberAchievements result = evaluate_achievements(visits, visits.front(), wednesday_noon, 120, 2);
    struct Expected {
        const char* key;
        bool earned;
        std::int64_t progress;
    };
    // Progress stops at the target: 52 visits read as 10 for v10 but as 52 for v100. The rows
    // stand in catalogue order, because the loop compares by index.
    const Expected expected[] = {{"v10", true, 10},   {"v25", true, 25},   {"v50", true, 50},   {"v100", false, 52},
                                 {"v250", false, 52}, {"v500", false, 52}, {"s4", true, 4},     {"s12", true, 12},
                                 {"s26", true, 26},   {"early", false, 0}, {"night", false, 0}, {"loyal", false, 186}};
    ASSERT_EQ(result.badges.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(result.badges[i].key, expected[i].key);
        EXPECT_EQ(result.badges[i].earned, expected[i].earned);
        EXPECT_EQ(result.badges[i].progress, expected[i].progress);
    }
    // This week has no visit, so the streak ends with last week and still spans all 26.
    EXPECT_EQ(result.streak_weeks, 26);
    EXPECT_EQ(result.badges[0].title, "Strong start");
    EXPECT_EQ(result.badges[0].emoji, "🥉");
    EXPECT_EQ(result.badges[11].emoji, "\U0001F396\uFE0F");

    const MemberAchievements arabic =
        in_arabic([&] { return evaluate_achievements(visits, visits.front(), wednesday_noon, 120, 2); });
    EXPECT_EQ(arabic.badges[0].title, "البداية القوية");
    EXPECT_EQ(arabic.badges[6].description, "4 أسابيع ورا بعض من غير ما يقطع");
}

TEST_F(EvaluateAchievementsTest, AYearTogetherIsCountedInMilliseconds) {
    struct Case {
        std::int64_t start;
        bool earned;
        std::int64_t progress;
    };
    // Exactly 365 days earn the badge, and a start 1 ms later leaves 364 whole days. A start in
    // the future reads as 0, not as a negative count. With INT64_MIN a plain now minus start would
    // overflow a signed 64-bit integer; the expected answer is still the capped 365.
    const Case cases[] = {{wednesday_noon - 365 * ms_per_day, true, 365},
                          {wednesday_noon - 365 * ms_per_day + 1, false, 364},
                          {wednesday_noon + ms_per_day, false, 0},
                          {INT64_MIN, true, 365}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const MemberAchievements result = evaluate_achievements({}, c.start, wednesday_noon, 120, 2);
        const AchievementBadge& loyal = badge(result, "loyal");
        EXPECT_EQ(loyal.earned, c.earned);
        EXPECT_EQ(loyal.progress, c.progress);
    }
}

// Past visits are inserted directly and the last one comes from a check-in, so what it announces
// can be compared with what get_member_achievements shows afterwards.
class MemberAchievementsTest : public VisitsFixture {
protected:
    const ScopedLanguage english_{true};

    Json achievements(const std::string& member_id, const std::string& token = "") {
        return app.ok("get_member_achievements", {{"token", token.empty() ? admin : token}, {"memberId", member_id}});
    }
    // Updates without inserting, so the setting's row must exist already or nothing changes.
    void set_min_visits(const std::string& value) {
        exec("UPDATE settings SET value = ?1 WHERE key = 'streak_min_visits'", value);
    }
    // Goes around the check-in command, so a visit can carry a past time.
    void add_visit(const std::string& member_id, std::int64_t instant) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'barcode')", member_id,
             instant);
    }
    std::vector<std::string> badge_titles(const Json& checkin) {
        std::vector<std::string> titles;
        for (const Json& b : checkin["newBadges"]) titles.push_back(b["emoji"].get<std::string>() + b["title"].get<std::string>());
        return titles;
    }
};

TEST_F(MemberAchievementsTest, TheWeeklyMinimumIsClampedFromTheSetting) {
    add_current_member("m1");
    struct Case {
        const char* setting;
        std::int64_t minimum;
    };
    // Numbers are held to 1 through 7: 0 and -3 become 1, and 9 becomes 7. Empty or non-numeric
    // text falls back to 2, and spaces around a number are ignored.
    const Case cases[] = {{"0", 1}, {"-3", 1}, {"abc", 2}, {"9", 7}, {" 4 ", 4}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        set_min_visits(c.setting);
        EXPECT_EQ(achievements("m1")["minVisitsPerWeek"], c.minimum);
    }
}

TEST_F(MemberAchievementsTest, TheCommandAnswersInTheRecordsOrderAndAnUnknownIdIsZero) {
    const Json result = achievements("nobody");
    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"totalVisits", "streakWeeks", "bestStreak", "minVisitsPerWeek",
                                              "thisWeekVisits", "badges"}));
    EXPECT_EQ(result["totalVisits"], 0);
    EXPECT_EQ(result["bestStreak"], 0);
    ASSERT_EQ(result["badges"].size(), 12u);
    // Comparing the serialised text fixes the field order and the types along with the values.
    EXPECT_EQ(result["badges"][0].dump(),
              R"({"key":"v10","title":"Strong start","emoji":"🥉","description":"10 visits","earned":false,"progress":0,"target":10})");
    for (const Json& b : result["badges"]) EXPECT_EQ(b["progress"], 0) << b["key"];
}

TEST_F(MemberAchievementsTest, PermissionsAndTheGenderScope) {
    add_current_member("man", "male");
    add_current_member("woman", "female");
    // This key alone is enough to see achievements, though the refusal below names members:view.
    const std::string desk = sign_in_with_keys(app, admin, {"checkin:view"});
    const std::string nobody = sign_in_with_keys(app, admin, {"members:edit"});
    const std::string women_only = sign_in_with_keys(app, admin, {"members:view"}, "female");

    EXPECT_EQ(achievements("man", desk)["totalVisits"], 0);
    EXPECT_EQ(app.error("get_member_achievements", {{"token", nobody}, {"memberId", "man"}}),
              "PERMISSION_DENIED:members:view");
    EXPECT_EQ(app.error("get_member_achievements", {{"token", women_only}, {"memberId", "man"}}),
              "You're not allowed to see this member's data");
    EXPECT_EQ(achievements("woman", women_only)["totalVisits"], 0);
    // An id without a member gives zeros to a scoped user too, not the refusal that a man's id
    // brings.
    EXPECT_EQ(achievements("nobody", women_only)["totalVisits"], 0);
    EXPECT_EQ(app.error("get_member_achievements", {{"token", admin}, {"memberId", "man"}, {"tzOffset", 100000}}),
              "Invalid time-zone offset");
}

TEST_F(MemberAchievementsTest, TheTenthVisitBringsStrongStartAndADuplicateOnlyTheStreak) {
    add_current_member("m1");
    set_min_visits("1");
    const std::int64_t now = now_ms();
    // Nine earlier days and today's check-in make ten visits. Ten days in a row touch at most
    // three weeks, so the four-week badge can't join the announcement.
    for (std::int64_t day = 1; day <= 9; ++day) add_visit("m1", now - day * ms_per_day);

    const Json tenth = checkin("m1").value;
    EXPECT_EQ(tenth["duplicate"], false);
    EXPECT_EQ(badge_titles(tenth), std::vector<std::string>{"🥉Strong start"});
    const Json shown = achievements("m1");
    EXPECT_GT(shown["streakWeeks"].get<std::int64_t>(), 0);
    EXPECT_EQ(tenth["streakWeeks"], shown["streakWeeks"]);

    // A repeat reports the streak again but announces nothing, although Strong start was earned a
    // moment before.
    const Json again = checkin("m1").value;
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(again["streakWeeks"], shown["streakWeeks"]);
    EXPECT_TRUE(again["newBadges"].empty());
}

TEST_F(MemberAchievementsTest, TwoBadgesAtOnceComeInCatalogueOrder) {
    add_current_member("m1");
    set_min_visits("1");
    // 24 visits over the three weeks before this one; the check-in opens the fourth week.
    const std::int64_t now = now_ms();
    // The groups lie seven days apart, so they land in consecutive weeks whatever today is. The
    // check-in then lifts 24 visits to 25 and three weeks to four, reaching two targets at once.
    for (std::int64_t week = 1; week <= 3; ++week) {
        for (std::int64_t i = 0; i < 8; ++i) add_visit("m1", now - week * 7 * ms_per_day - i * 1000);
    }
    const Json result = checkin("m1").value;
    EXPECT_EQ(badge_titles(result), (std::vector<std::string>{"🥈Regular", "🔥Month on fire"}));
    EXPECT_EQ(result["streakWeeks"], 4);
}

TEST_F(MemberAchievementsTest, AFirstVisitAnnouncesNothingNotEvenAYearTogether) {
    add_current_member("m1");
    // 400 days is past the 365 that loyal needs, so that badge is due before the first visit.
    exec("UPDATE members SET created_at = ?1 WHERE id = 'm1'", now_ms() - 400 * ms_per_day);
    const Json first = checkin("m1").value;
    EXPECT_EQ(first["totalVisits"], 1);
    EXPECT_TRUE(first["newBadges"].empty());
    const Json shown = achievements("m1");
    // loyal stands last of the twelve badges. It shows as earned here although the check-in did
    // not announce it.
    EXPECT_EQ(shown["badges"][11]["key"], "loyal");
    EXPECT_EQ(shown["badges"][11]["earned"], true);
}

}  // namespace
}  // namespace zarvo::testing
