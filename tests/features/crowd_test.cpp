// The crowd meter: people inside from the average stay, the level against the capacity, and
// today's hourly forecast from the same weekday of the last eight weeks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "features/crowd.hpp"
#include "members/visits_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// An instant given by its date and time at the club (UTC+2).
std::int64_t club_time(const std::string& date, std::int64_t hour, std::int64_t minute = 0) {
    // The parse gives the instant of midnight at the club, to which hours and minutes are added.
    // The result is dereferenced unchecked, so the date must be a valid one.
    return *parse_date_ms(date, club_offset_minutes) + hour * hour_ms + minute * ms_per_minute;
}

// The expected check-ins of each hour, 0 to 23.
std::vector<double> forecast(const CrowdStatus& status) {
    std::vector<double> expected;
    for (const CrowdHour& hour : status.today) expected.push_back(hour.expected);
    return expected;
}

TEST(CrowdStatusTest, TheLevelFollowsTheShareOfTheCapacity) {
    struct Case {
        std::int64_t inside;
        std::int64_t capacity;
        std::int64_t pct;
        const char* level;
    };
    // The percentage is truncated and capped at 100: 11 of 60 is 18.3 and gives 18, 47 of 60 gives
    // 78. The levels change at 20, 50 and 80. A capacity of 0 counts as 1, which avoids a division
    // by zero, and INT64_MAX people must not overflow when multiplied by 100.
    const Case cases[] = {{11, 60, 18, "quiet"},  {12, 60, 20, "normal"}, {30, 60, 50, "busy"},
                          {47, 60, 78, "busy"},   {48, 60, 80, "packed"}, {90, 60, 100, "packed"},
                          {0, 60, 0, "quiet"},    {1, 0, 100, "packed"},  {INT64_MAX, 1, 100, "packed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside);
        const CrowdStatus status = crowd_status(c.inside, c.capacity, {}, club_time("2024-05-15", 6), 120);
        // The cap applies to the percentage only; 90 people in a club for 60 are still reported as
        // 90.
        EXPECT_EQ(status.inside, c.inside);
        EXPECT_EQ(status.pct, c.pct);
        EXPECT_EQ(status.level, c.level);
    }
    EXPECT_EQ(crowd_status(1, 0, {}, 0, 120).capacity, 1);
}

TEST(CrowdStatusTest, TodayIsTheMeanOfTheSameWeekdayOverEightWeeks) {
    // A Wednesday morning; the check-ins of earlier Wednesdays shape today.
    const std::int64_t now = club_time("2024-05-15", 6, 0);
    std::vector<std::int64_t> check_ins;
    const auto add = [&](std::int64_t instant, int times) {
        for (int i = 0; i < times; ++i) check_ins.push_back(instant);
    };
    // The sum of each hour is divided by eight even when fewer weeks have data, then rounded to
    // one decimal: 1 / 8 = 0.125 gives 0.1, 2 / 8 = 0.25 gives 0.3, 3 / 8 = 0.375 gives 0.4 and 12
    // / 8 gives 1.5.
    add(club_time("2024-05-08", 8, 15), 1);
    add(club_time("2024-05-01", 9, 0), 2);
    add(club_time("2024-04-24", 10, 59), 3);
    add(club_time("2024-04-17", 11, 30), 12);    // one member twelve times still counts twelve
    add(club_time("2024-05-08", 23, 30), 1);     // late on a Wednesday
    add(club_time("2024-05-09", 0, 30), 1);      // just into Thursday: not counted
    add(club_time("2024-05-08", 0, 30), 1);      // just into Wednesday
    add(club_time("2024-05-14", 11, 0), 5);      // Tuesday
    add(club_time("2024-05-15", 5, 10), 1);      // earlier today

    const CrowdStatus status = crowd_status(0, 60, check_ins, now, 120);
    std::vector<double> expected(24, 0.0);
    // Hour 0 comes from 00:30 on Wednesday the 8th and hour 5 from today's own check-in, which
    // counts like those of earlier weeks. The five from Tuesday would raise hour 11 above 1.5 if
    // they leaked in.
    expected[0] = 0.1;
    expected[5] = 0.1;
    expected[8] = 0.1;
    expected[9] = 0.3;
    expected[10] = 0.4;
    expected[11] = 1.5;
    expected[23] = 0.1;
    EXPECT_EQ(forecast(status), expected);
    // Callers may index the list by hour, since entry n is hour n and empty hours are not skipped.
    for (std::int64_t hour = 0; hour < 24; ++hour) EXPECT_EQ(status.today[static_cast<std::size_t>(hour)].hour, hour);
    EXPECT_EQ(status.peak_hour, 11);
    // The quiet hours still to come, quietest first and then by the clock.
    EXPECT_EQ(status.best_hours, (std::vector<std::int64_t>{7, 12, 13}));

    // The same instants read at UTC: 23:30 at the club is 21:30 there, the Thursday just
    // after midnight at the club is still Wednesday, and the Wednesday one still Tuesday.
    const CrowdStatus utc = crowd_status(0, 60, check_ins, now, 0);
    // Hour 22 holds the check-in from 00:30 on Thursday, which is 22:30 on Wednesday in UTC. The
    // one from 00:30 on Wednesday moves back to Tuesday, so hour 0 is empty.
    EXPECT_EQ(utc.today[21].expected, 0.1);
    EXPECT_EQ(utc.today[22].expected, 0.1);
    EXPECT_EQ(utc.today[0].expected, 0.0);
}

TEST(CrowdStatusTest, PeaksAndQuietHours) {
    const std::int64_t last_week = club_time("2024-05-08", 0);
    // Places a check-in on the Wednesday one week before the day tested, so one check-in gives 0.1
    // and two give 0.3 in that hour.
    const auto at = [&](std::int64_t hour) { return last_week + hour * hour_ms; };
    struct Case {
        const char* what;
        std::vector<std::int64_t> check_ins;
        std::int64_t now_hour;
        std::int64_t now_minute;
        std::optional<std::int64_t> peak;
        std::vector<std::int64_t> best;
    };
    // At most three hours are offered, and the current one is not among them: at 21:10 only 22 and
    // 23 are left, at 23:05 none. With 9 and 20 equally busy the peak is 20, and 9 is skipped in
    // favour of 10. In the last case the empty hours before 17:30 are quieter but already past, so
    // the ties at 0.1 are settled by the clock.
    const Case cases[] = {
        {"no check-ins, early", {}, 6, 0, std::nullopt, {7, 8, 9}},
        {"no check-ins, evening", {}, 21, 10, std::nullopt, {22, 23}},
        {"no check-ins, last hour", {}, 23, 5, std::nullopt, {}},
        {"equal peaks: the later", {at(9), at(9), at(20), at(20)}, 6, 0, 20, {7, 8, 10}},
        {"only the night is busy", {at(3)}, 6, 0, std::nullopt, {7, 8, 9}},
        {"a quiet hour before now is not offered", {at(18), at(19), at(20), at(21), at(22), at(23)}, 17, 30, 23,
         {18, 19, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CrowdStatus status =
            crowd_status(0, 60, c.check_ins, club_time("2024-05-15", c.now_hour, c.now_minute), 120);
        EXPECT_EQ(status.peak_hour, c.peak);
        EXPECT_EQ(status.best_hours, c.best);
    }
}

class CrowdTest : public VisitsFixture {
protected:
    // Replaces an existing value, because the tests set the same key again and again, and stores
    // the text unchecked, so that unusable values reach the code reading them.
    void set(const std::string& key, const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
    }
    // Takes the instant from the test, so that a visit can lie in the past.
    void visit(const std::string& member_id, std::int64_t instant) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'barcode')", member_id, instant);
    }
    Json crowd(const Json& extra = Json::object(), const std::string& token = "") {
        Json arguments = extra;
        arguments["token"] = token.empty() ? admin : token;
        return app.ok("get_crowd", arguments);
    }
};

TEST_F(CrowdTest, TheAverageStayAndTheCapacityAreKeptSensible) {
    const std::int64_t now = now_ms();
    // The ages lie one minute on either side of 30, 90 and 240 minutes, so each of those stays
    // splits a pair and there is a minute to spare while the test runs.
    const std::int64_t minutes_ago[] = {29, 31, 89, 91, 239, 241};
    for (const std::int64_t minutes : minutes_ago) {
        const std::string id = "M" + std::to_string(minutes);
        add_simple_member(id);
        visit(id, now - minutes * ms_per_minute);
    }
    visit("M29", now - 5 * ms_per_minute);  // twice inside the stay, one person

    struct Stay {
        const char* setting;
        std::int64_t inside;
    };
    // Empty or unreadable text falls back to 90 minutes, which takes in the members at 29, 31 and
    // 89. A stay of 500 would take in all six, but only five are counted: it is cut down to 240,
    // which leaves out the one at 241.
    for (const Stay& stay : {Stay{"15", 1}, Stay{"30", 1}, Stay{"", 3}, Stay{"abc", 3}, Stay{"90", 3},
                             Stay{"500", 5}}) {
        SCOPED_TRACE(stay.setting);
        set("avg_stay_min", stay.setting);
        EXPECT_EQ(crowd()["inside"], stay.inside);
    }

    struct Capacity {
        const char* setting;
        std::int64_t capacity;
    };
    // Relies on the loop above having left the stay at 500, so five people are inside. Unreadable
    // text means a capacity of 60, and anything below 1 becomes 1.
    for (const Capacity& c : {Capacity{"0", 1}, Capacity{"-5", 1}, Capacity{"abc", 60}, Capacity{"10", 10}}) {
        SCOPED_TRACE(c.setting);
        set("zarvo_capacity", c.setting);
        const Json status = crowd();
        EXPECT_EQ(status["capacity"], c.capacity);
        // Five people give 8 percent of 60 and 50 percent of 10; for a capacity of 1 the 500
        // percent is capped at 100.
        EXPECT_EQ(status["pct"], std::min<std::int64_t>(100, 5 * 100 / c.capacity));
    }
}

TEST_F(CrowdTest, AnySignedInDeskReadsItInTheClubsTimeUnlessTold) {
    add_simple_member("M1");
    // Exactly seven days back is the same weekday and clock time at any fixed offset, so the visit
    // counts whenever the test is run.
    const std::int64_t week_ago = now_ms() - 7 * ms_per_day;
    visit("M1", week_ago);
    const std::string desk = sign_in_with_keys(app, admin, {});
    // Whole minutes since the epoch plus the offset, reduced to the minute of the day and then to
    // the hour. For 23:30 UTC and 120 that is 1410 + 120 = 1530, then 90 after the modulo, so hour
    // 1.
    const auto hour_at = [&](std::int64_t offset_minutes) {
        return ((week_ago / ms_per_minute + offset_minutes) % (24 * 60)) / 60;
    };

    const Json club = crowd({}, desk);
    ASSERT_EQ(club["today"].size(), 24u);
    // One visit over eight weeks is 0.125, shown as 0.1.
    EXPECT_EQ(club["today"][hour_at(120)], (Json{{"hour", hour_at(120)}, {"expected", 0.1}}));
    EXPECT_EQ(crowd({{"tzOffset", nullptr}}, desk)["today"], club["today"]);
    EXPECT_EQ(crowd({{"tzOffset", -300}}, desk)["today"][hour_at(-300)]["expected"], 0.1);

    for (const std::int64_t absurd : std::vector<std::int64_t>{-1441, 1441, INT64_MAX}) {
        EXPECT_EQ(app.error("get_crowd", {{"token", desk}, {"tzOffset", absurd}}), "Invalid time-zone offset");
    }
}

}  // namespace
}  // namespace zarvo::testing
