// Attendance analytics as the reports screen and the dashboard read it: visits by weekday and
// hour, by local day, the most frequent visitors, and who may ask.
#include <gtest/gtest.h>

#include <mutex>

#include "system/dates.hpp"

#include "finance/cash_report_fixture.hpp"

namespace zarvo::testing {
namespace {

// Checks get_attendance_analytics from the outside: rows are written into the tables, the command
// is called with a period and an offset in minutes, and the returned JSON is compared. The period
// includes its start and excludes its end, and the offset decides which local hour, weekday and
// date a visit falls on. Expected figures are either worked out by hand or computed by SQL over
// the same rows. Members must be inserted before their visits, because foreign keys are on except
// while an orphan visit is written.
class AttendanceAnalyticsTest : public CashFixture {
protected:
    // Goes through app.ok, so it suits calls expected to succeed. An empty token makes report_args
    // use the admin's session.
    Json analytics(std::int64_t from, std::int64_t to, std::int64_t tz_offset = 0, const std::string& token = "") {
        return app.ok("get_attendance_analytics", report_args(from, to, tz_offset, token));
    }

    // Every visit is recorded under the manager. Repeating an instant in the list adds a separate
    // visit, which one case below relies on for two visits at 07:00.
    void visits(const std::string& member_id, const std::vector<std::int64_t>& instants) {
        for (std::int64_t at : instants) visit(member_id, at, manager_id);
    }

    // A visit whose member row is gone, as old files keep them.
    void orphan_visit(const std::string& member_id, std::int64_t at) {
        exec("PRAGMA foreign_keys = OFF");
        visit(member_id, at, manager_id);
        exec("PRAGMA foreign_keys = ON");
    }

    // The heat-map cells that are not zero, as "w/h=n".
    static std::vector<std::string> busy_cells(const Json& heatmap) {
        // Cells come out by weekday, then by hour, so expected lists must be written in that
        // order. A count of 45 at heatmap[1][8] becomes "1/8=45".
        std::vector<std::string> cells;
        for (std::size_t w = 0; w < heatmap.size(); ++w) {
            for (std::size_t h = 0; h < heatmap[w].size(); ++h) {
                const std::int64_t n = heatmap[w][h];
                if (n != 0) cells.push_back(std::to_string(w) + "/" + std::to_string(h) + "=" + std::to_string(n));
            }
        }
        return cells;
    }
};

TEST_F(AttendanceAnalyticsTest, AnEmptyPeriodHasZeroFiguresAndAFullGrid) {
    member("m1");
    // The visit lies between the swapped bounds of the reversed period, so a command that
    // reordered them would count it. It also sits exactly on both bounds of the last period, where
    // the exclusive end must win.
    visits("m1", {utc("2025-03-01", 10)});
    for (const auto& [from, to] : {std::pair{utc("2025-04-01"), utc("2025-04-08")},
                                   std::pair{utc("2025-03-02"), utc("2025-03-01")},  // reversed
                                   std::pair{utc("2025-03-01", 10), utc("2025-03-01", 10)}}) {
        const Json result = analytics(from, to);
        EXPECT_EQ(result["total"], 0);
        EXPECT_EQ(result["uniqueMembers"], 0);
        EXPECT_EQ(result["avgPerDay"], 0);
        ASSERT_EQ(result["heatmap"].size(), 7u);
        // An empty period still returns 24 zeros for each weekday, so the screen can index the
        // grid without checking for absent rows.
        for (const Json& row : result["heatmap"]) EXPECT_EQ(row, Json(std::vector<int>(24, 0)));
        EXPECT_EQ(result["daily"], Json::array());
        EXPECT_EQ(result["topMembers"], Json::array());
        EXPECT_TRUE(result["busiestHour"].is_null());
        EXPECT_TRUE(result["busiestDay"].is_null());
    }
}

// Each case on a fresh set of visits: where the local clock puts them, which hour and weekday
// win, and the average over the period's length.
TEST_F(AttendanceAnalyticsTest, HeatmapDailyTiesAndAverage) {
    // The offset is in minutes east of UTC, cells follow the order of busy_cells, and daily holds
    // [date, count] pairs in date order.
    struct Case {
        const char* name;
        std::vector<std::int64_t> instants;
        std::int64_t from, to, tz_offset;
        std::vector<std::string> cells;
        Json daily;
        Json busiest_hour, busiest_day;
        double avg_per_day;
    };
    std::vector<std::int64_t> forty_five;
    // One visit a minute from 08:00 to 08:44, so all 45 stay in a single hour cell.
    for (int i = 0; i < 45; ++i) forty_five.push_back(utc("2025-03-10", 8) + i * 60'000);
    // The average is visits divided by the period's length in days, to one decimal: 45 / 7 = 6.43
    // gives 6.4, 1 / 4 = 0.25 gives 0.3 and 2 / 3 gives 0.7. A period shorter than a day counts as
    // one day, so five visits in 12 hours average 5, not 10. Weekdays run from 0 for Sunday, which
    // puts Monday 2025-03-10 in row 1.
    const std::vector<Case> cases = {
        // 2025-03-07 is a Friday: 23:30 UTC at +120 is Saturday 01:30 local.
        {"late Friday east of UTC", {utc("2025-03-07", 23, 30)}, utc("2025-03-07"), utc("2025-03-09"), 120,
         {"6/1=1"}, Json::array({Json::array({"2025-03-08", 1})}), 1, 6, 0.5},
        {"early Sunday west of UTC", {utc("2025-03-09", 1)}, utc("2025-03-08"), utc("2025-03-10"), -180,
         {"6/22=1"}, Json::array({Json::array({"2025-03-08", 1})}), 22, 6, 0.5},
        {"a whole day east", {utc("2025-03-09", 12)}, utc("2025-03-09"), utc("2025-03-10"), 1440,
         {"1/12=1"}, Json::array({Json::array({"2025-03-10", 1})}), 12, 1, 1},
        // Equal sums: the later hour and the later weekday win.
        {"ties", {utc("2025-03-09", 18), utc("2025-03-10", 19)}, utc("2025-03-09"), utc("2025-03-11"), 0,
         {"0/18=1", "1/19=1"}, Json::array({Json::array({"2025-03-09", 1}), Json::array({"2025-03-10", 1})}), 19, 1,
         1},
        {"45 visits over 7 days", forty_five, utc("2025-03-10"), utc("2025-03-17"), 0, {"1/8=45"},
         Json::array({Json::array({"2025-03-10", 45})}), 8, 1, 6.4},
        {"1 visit over 4 days", {utc("2025-03-10", 9)}, utc("2025-03-10"), utc("2025-03-14"), 0, {"1/9=1"},
         Json::array({Json::array({"2025-03-10", 1})}), 9, 1, 0.3},
        {"5 visits in 12 hours",
         {utc("2025-03-10", 6), utc("2025-03-10", 7), utc("2025-03-10", 7), utc("2025-03-10", 9), utc("2025-03-10", 17)},
         utc("2025-03-10", 6), utc("2025-03-10", 18), 0, {"1/6=1", "1/7=2", "1/9=1", "1/17=1"},
         Json::array({Json::array({"2025-03-10", 5})}), 7, 1, 5},
        // Half a second before 1970 is second 0 to the database's integer division.
        {"before 1970", {-500}, -86'400'000, 86'400'000, 0, {"4/0=1"}, Json::array({Json::array({"1970-01-01", 1})}),
         0, 4, 0.5},
        // A quiet day in between gets no entry.
        {"quiet days", {utc("2025-03-10", 10), utc("2025-03-12", 10)}, utc("2025-03-10"), utc("2025-03-13"), 0,
         {"1/10=1", "3/10=1"}, Json::array({Json::array({"2025-03-10", 1}), Json::array({"2025-03-12", 1})}), 10, 3,
         0.7},
    };
    member("m1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's visits but keeps m1, so the member is inserted once before
        // the loop.
        exec("DELETE FROM attendance_logs");
        visits("m1", c.instants);
        const Json result = analytics(c.from, c.to, c.tz_offset);
        EXPECT_EQ(busy_cells(result["heatmap"]), c.cells);
        EXPECT_EQ(result["daily"], c.daily);
        EXPECT_EQ(result["total"], c.instants.size());
        EXPECT_EQ(result["uniqueMembers"], 1);
        EXPECT_EQ(result["busiestHour"], c.busiest_hour);
        EXPECT_EQ(result["busiestDay"], c.busiest_day);
        EXPECT_DOUBLE_EQ(result["avgPerDay"].get<double>(), c.avg_per_day);
    }
}

// The figures come from one pass in code; they must equal the grouping statements that
// define them, whatever the offset.
TEST_F(AttendanceAnalyticsTest, FiguresMatchTheDatabaseGroupingAtEveryOffset) {
    member("m1");
    member("m2");
    // The walk starts before the period. Visits at 21:17, 21:54 and 23:31 on 30 December fall
    // outside it, and the fourth, at 02:08 on the 31st, is the first inside, so the lower bound is
    // tested too.
    std::int64_t at = utc("2024-12-30", 21, 17);
    for (int i = 0; i < 300; ++i) {
        visit(i % 3 ? "m1" : "m2", at, manager_id);
        at += 37 * 60'000 + (i % 7) * 3'600'000 + 999;  // crosses hours, days, months and a year
    }
    const std::int64_t from = utc("2024-12-31"), to = utc("2025-03-01");
    // 330 and 45 are not whole hours, so they split the visits of one UTC hour between two local
    // cells. The offsets of 1440 either way keep the hour and move the weekday and date.
    for (std::int64_t offset : {0, 120, -180, 330, 1440, -1440, 45}) {
        SCOPED_TRACE(offset);
        const Json result = analytics(from, to, offset);
        Json heatmap = Json::array();
        // GROUP BY returns no row for an hour without visits, so the expected grid starts full of
        // zeros and the query fills in the rest.
        for (int w = 0; w < 7; ++w) heatmap.push_back(std::vector<int>(24, 0));
        Json daily = Json::array();
        {
            // Held while the test reads the connection directly. The statements are declared after
            // the lock, so they are destroyed before it is released, and the block ends before the
            // next round calls the command.
            std::lock_guard<std::mutex> lock(app.state().db_lock);
            // Timestamps are in milliseconds and strftime takes seconds, hence the integer
            // division by 1000. The offset is added before the weekday and hour are taken, so both
            // are local; %w gives 0 for Sunday.
            Statement cells = app.db().prepare(
                "SELECT CAST(strftime('%w', timestamp / 1000 + ?3, 'unixepoch') AS INTEGER),"
                " CAST(strftime('%H', timestamp / 1000 + ?3, 'unixepoch') AS INTEGER), COUNT(*)"
                " FROM attendance_logs WHERE timestamp >= ?1 AND timestamp < ?2 GROUP BY 1, 2");
            // Turns minutes into seconds: 330 becomes 19,800.
            cells.bind_all(from, to, offset * 60);
            while (cells.step()) heatmap[cells.int64(0)][cells.int64(1)] = cells.int64(2);
            // Dates written as year-month-day sort as text in calendar order, and a day without
            // visits yields no row, just as the command leaves it out.
            Statement days = app.db().prepare(
                "SELECT date(timestamp / 1000 + ?3, 'unixepoch'), COUNT(*) FROM attendance_logs"
                " WHERE timestamp >= ?1 AND timestamp < ?2 GROUP BY 1 ORDER BY 1");
            days.bind_all(from, to, offset * 60);
            while (days.step()) daily.push_back(Json::array({days.text(0), days.int64(1)}));
        }
        EXPECT_EQ(result["heatmap"], heatmap);
        EXPECT_EQ(result["daily"], daily);
        EXPECT_EQ(result["uniqueMembers"], 2);
    }
}

TEST_F(AttendanceAnalyticsTest, TopMembersAreTheFifteenMostFrequentExistingMembers) {
    const std::int64_t day = utc("2025-03-10");
    for (int i = 1; i <= 20; ++i) {
        // Starting at 101 keeps the ids equally long. Member m101 gets one visit and m120 gets
        // twenty, so no two members tie and the ranking has a single right answer.
        const std::string id = "m" + std::to_string(100 + i);
        member(id);
        for (int v = 0; v < i; ++v) visit(id, day + v * 60'000 + i, manager_id);
    }
    // The most frequent visitor of all is gone: counted in the figures, not listed.
    for (int v = 0; v < 30; ++v) orphan_visit("gone", day + v * 1000);
    const Json result = analytics(day, day + ms_per_day);
    // 210 is 1 + 2 + ... + 20, the visits of the listed members; the other 30 belong to the
    // missing one, who also makes the 21st unique visitor.
    EXPECT_EQ(result["total"], 210 + 30);
    EXPECT_EQ(result["uniqueMembers"], 21);
    const Json& top = result["topMembers"];
    ASSERT_EQ(top.size(), 15u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        // Rank 0 is m120 with 20 visits and rank 14 is m106 with 6, so m101 to m105 drop off the
        // list.
        const int n = 20 - static_cast<int>(i);
        EXPECT_EQ(top[i]["memberId"], "m" + std::to_string(100 + n));
        EXPECT_EQ(top[i]["visits"], n);
    }
    // Compares the whole object, so an added or missing field fails too. The last visit is the
    // twentieth, v = 19, which is 19 minutes and 20 milliseconds after midnight.
    EXPECT_EQ(top[0], (Json{{"memberId", "m120"},
                            {"name", "Member m120"},
                            {"phone", "01000000000"},
                            {"visits", 20},
                            {"lastVisit", day + 19 * 60'000 + 20}}));
}

// A gender-scoped user sees the whole club's visits but only that gender in the top list.
TEST_F(AttendanceAnalyticsTest, AScopedUserSeesWholeClubFiguresAndOwnGenderTopMembers) {
    const std::int64_t day = utc("2025-03-10");
    member("man", "male");
    member("woman", "female");
    visits("man", {day + 1, day + 2, day + 3});
    visits("woman", {day + 4});
    const std::string women_desk = sign_in_with_keys(app, admin, {"attendance:view"}, "female");
    const Json scoped = analytics(day, day + ms_per_day, 0, women_desk);
    EXPECT_EQ(scoped["total"], 4);
    EXPECT_EQ(scoped["uniqueMembers"], 2);
    // All four visits fall within milliseconds of midnight on a Monday, hence row 1, hour 0.
    EXPECT_EQ(scoped["heatmap"][1][0], 4);
    ASSERT_EQ(scoped["topMembers"].size(), 1u);
    EXPECT_EQ(scoped["topMembers"][0]["memberId"], "woman");
    EXPECT_EQ(analytics(day, day + ms_per_day)["topMembers"].size(), 2u);
}

// The top list passes over visitors outside the scope while it fills, so a scoped list still
// holds fifteen, in rank order, when more than fifteen of the others came more often.
TEST_F(AttendanceAnalyticsTest, AScopedTopListFillsPastManyMoreFrequentVisitorsOfTheOtherGender) {
    const std::int64_t day = utc("2025-03-10");
    for (int i = 1; i <= 20; ++i) {
        const std::string man = "man" + std::to_string(100 + i), woman = "woman" + std::to_string(100 + i);
        member(man, "male");
        member(woman, "female");
        // Men come 21 to 40 times and women 1 to 20, so all twenty men outrank the first woman.
        // Cutting the ranking to fifteen before applying the scope would leave this list empty.
        for (int v = 0; v < 20 + i; ++v) visit(man, day + v * 60'000 + i, manager_id);
        for (int v = 0; v < i; ++v) visit(woman, day + v * 60'000 + i, manager_id);
    }
    const std::string women_desk = sign_in_with_keys(app, admin, {"attendance:view"}, "female");
    const Json top = analytics(day, day + ms_per_day, 0, women_desk)["topMembers"];
    ASSERT_EQ(top.size(), 15u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        const int n = 20 - static_cast<int>(i);
        EXPECT_EQ(top[i]["memberId"], "woman" + std::to_string(100 + n));
        EXPECT_EQ(top[i]["visits"], n);
    }
}

TEST_F(AttendanceAnalyticsTest, ReportsAttendanceOrTheHeatmapWidgetAdmit) {
    struct Case {
        std::vector<std::string> keys;
        bool allowed;
    };
    // The widget key admits only together with dashboard:view; neither is enough alone. A refusal
    // names reports:view whichever keys the user holds.
    const Case cases[] = {
        {{"reports:view"}, true},
        {{"attendance:view"}, true},
        {{"dashboard:view", "widget:heatmap_peak"}, true},
        {{"dashboard:view"}, false},
        {{"widget:heatmap_peak"}, false},
        {{"dashboard:view", "widget:kpi_checkins"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        const std::string token = sign_in_with_keys(app, admin, c.keys);
        const Reply reply = app.call("get_attendance_analytics", report_args(0, ms_per_day, 0, token));
        EXPECT_EQ(reply.ok, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(reply.error, "PERMISSION_DENIED:reports:view");
        }
    }
    // An unknown token is reported as a session error, not as a missing permission.
    EXPECT_EQ(app.error("get_attendance_analytics", report_args(0, ms_per_day, 0, "no-such-token")),
              "SESSION_INVALID");
}

TEST_F(AttendanceAnalyticsTest, OffsetsAndPeriodsOutOfRangeAreRefused) {
    const std::int64_t year_10000 = 253'402'300'800'000;
    EXPECT_EQ(app.error("get_attendance_analytics", report_args(0, ms_per_day, 1441)), "Invalid time-zone offset");
    EXPECT_EQ(app.error("get_attendance_analytics", report_args(0, ms_per_day, -1441)), "Invalid time-zone offset");
    EXPECT_EQ(app.error("get_attendance_analytics", report_args(0, year_10000)), "Invalid period");
    EXPECT_EQ(app.error("get_attendance_analytics", report_args(-62'135'596'800'001, 0)), "Invalid period");
    // The end bound is checked in UTC: the last millisecond before year_10000 is accepted even
    // though an offset of 1440 carries it past that year locally.
    analytics(0, year_10000 - 1, 1440);
    Json fractional = report_args(0, ms_per_day);
    // The offset must be a whole number, and leaving it out is refused rather than read as zero.
    fractional["tzOffset"] = 120.5;
    EXPECT_FALSE(app.call("get_attendance_analytics", fractional).ok);
    Json missing = report_args(0, ms_per_day);
    missing.erase("tzOffset");
    EXPECT_FALSE(app.call("get_attendance_analytics", missing).ok);
}

TEST_F(AttendanceAnalyticsTest, ADatabaseErrorFailsTheAnalysis) {
    // With the table renamed, the command's query cannot find it. The error must name the table,
    // so an empty result cannot pass for a quiet period.
    exec("ALTER TABLE attendance_logs RENAME TO attendance_logs_away");
    const std::string error = app.error("get_attendance_analytics", report_args(0, ms_per_day));
    EXPECT_NE(error.find("attendance_logs"), std::string::npos) << error;
}

}  // namespace
}  // namespace zarvo::testing
