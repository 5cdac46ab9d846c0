// The staff time clock: clocking in and out, a shift that runs past midnight, a clock-out that was
// forgotten, shift starts, and the attendance report's minutes worked and minutes late.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "features/clock.hpp"
#include "system/dates.hpp"
#include "training/training_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

TEST(ClockDay, TheDayOfAClockEventIsTheLocalDateAtThePagesOffsetOrTheClubs) {
    struct Case {
        std::int64_t instant;
        std::optional<std::int64_t> offset;
        const char* day;
    };
    // Each row shifts the UTC instant by the offset in minutes and takes the date of the result.
    // With 180, 22:30 becomes 01:30 on 2 March. With no offset the club's 120 applies, so 21:30
    // becomes 23:30 and stays on 1 March. The 21:59 row lands on 23:59, the last minute before the
    // date changes.
    const Case cases[] = {
        {utc("2024-03-01", 22, 30), 180, "2024-03-02"},
        {utc("2024-03-01", 22, 30), std::nullopt, "2024-03-02"},  // UTC+2 is 00:30
        {utc("2024-03-01", 21, 30), std::nullopt, "2024-03-01"},
        {utc("2024-03-01", 21, 59), 120, "2024-03-01"},
        {utc("2024-03-01", 3, 0), -300, "2024-02-29"},  // 22:00 the evening before, in a leap year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(clock_day(c.instant, c.offset), c.day);
    }
}

TEST(ClockArithmetic, MinutesWorkedAreTruncatedAndNeverOverflow) {
    EXPECT_EQ(worked_minutes(1'000, 1'000 + 89'999), 1);
    // One millisecond short of a minute tells truncation from rounding, which would give 1 here.
    // The 89'999 above is 1.49 minutes and gives 1 either way.
    EXPECT_EQ(worked_minutes(1'000, 1'000 + 59'999), 0);
    EXPECT_EQ(worked_minutes(1'000, 1'000 + 8 * hour_ms + 30 * minute_ms), 510);
    // A shift with no clock-out has no end to measure to, so it counts zero minutes and not the
    // time up to now.
    EXPECT_EQ(worked_minutes(1'000, std::nullopt), 0);
    // The difference of these two does not fit in 64 bits, and signed overflow is undefined
    // behaviour in C++, so a plain subtraction will not do. Both directions must come out as 0.
    EXPECT_EQ(worked_minutes(int64_min, int64_max), 0);
    EXPECT_EQ(worked_minutes(int64_max, int64_min), 0);
}

// Lateness is the local clock time of the check-in minus the shift start, in minutes, with an
// early arrival counted as 0. At offset 120, 07:10 UTC is 09:10, ten minutes after 09:00, while
// 06:55 UTC is 08:55 and gives 0.
TEST(ClockArithmetic, LatenessIsMeasuredFromTheShiftStartAtTheReportsOffset) {
    struct Case {
        std::int64_t check_in;
        std::optional<std::string> shift;
        std::int64_t offset;
        std::int64_t late;
    };
    const std::int64_t ten_past_seven = utc("2024-03-01", 7, 10);
    // Hour and minute are read as two signed integers around the colon, without fixed widths or
    // range checks: "9:5" is 09:05, and "+9:-5" is 9 × 60 - 5 = 535 minutes, which is 15 before
    // 09:10. Spaces, a third part, a missing number or non-ASCII digits make the whole text
    // unreadable, and so does a value too big for 64 bits.
    const Case cases[] = {
        {ten_past_seven, "09:00", 120, 10},
        {utc("2024-03-01", 6, 55), "09:00", 120, 0},
        {utc("2024-03-01", 7, 0), "09:00", 120, 0},
        {ten_past_seven, "9:5", 120, 5},
        {ten_past_seven, "+9:-5", 120, 15},  // 08:55
        {ten_past_seven, "09:00", 180, 70},  // the report's offset, not the one at clock-in
        {utc("2024-03-01", 2, 0), "20:00", -300, 60},  // 21:00 the evening before
        // Shift starts that cannot be read count no lateness.
        {ten_past_seven, "09:00:00", 120, 0},
        {ten_past_seven, "9", 120, 0},
        {ten_past_seven, " 9:00", 120, 0},
        {ten_past_seven, "9: 00", 120, 0},
        {ten_past_seven, ":00", 120, 0},
        {ten_past_seven, "-:00", 120, 0},
        {ten_past_seven, "٩:٠٠", 120, 0},
        {ten_past_seven, "99999999999999999999:00", 120, 0},
        {ten_past_seven, "153722867280912931:00", 120, 0},  // hour × 60 overflows
        {ten_past_seven, "0:-9223372036854775807", 120, 0},  // the difference overflows
        {ten_past_seven, "", 120, 0},
        {ten_past_seven, std::nullopt, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift.value_or("<none>") + " at offset " + std::to_string(c.offset));
        EXPECT_EQ(late_minutes(c.check_in, c.shift, c.offset), c.late);
    }
}

class ClockTest : public TrainingFixture {
protected:
    // Initialised in the class body, so it relies on the base part of the fixture having app and
    // admin ready once its constructor is done; members of a derived class are initialised after
    // the base class.
    std::string me = user_id_of(app, admin);

    // An empty token stands for the admin. The arguments are taken by value because the token is
    // added to them, and the reply is the new state, "in" or "out".
    std::string clock(Json extra = Json::object(), const std::string& token = "") {
        extra["token"] = token.empty() ? admin : token;
        return app.ok("clock_in_out", extra).get<std::string>();
    }
    // Gives the check-in instant of the caller's open shift, or JSON null when there is none to
    // close.
    Json state(const std::string& token = "") {
        return app.ok("my_clock_state", {{"token", token.empty() ? admin : token}});
    }
    // Writes the row straight to the table, since the clock command works with the current time
    // and could not produce old shifts. Leaving out check_out stores NULL, which is what marks a
    // shift as open.
    void add_row(const std::string& id, const std::string& user_id, const std::string& date, std::int64_t check_in,
                 std::optional<std::int64_t> check_out = std::nullopt) {
        exec("INSERT INTO staff_attendance (id, user_id, date, check_in, check_out) VALUES (?1, ?2, ?3, ?4, ?5)", id,
             user_id, date, check_in, check_out);
    }
    // False for a closed row and also for an id that does not exist, so a false result proves
    // closing only for a row the test has added.
    bool is_open(const std::string& id) {
        return count("SELECT COUNT(*) FROM staff_attendance WHERE id = ?1 AND check_out IS NULL", id) == 1;
    }
    // The fixed arguments are merged over the extra ones and win on a clash; extra is there for
    // tzOffset.
    Json attendance(const std::string& from, const std::string& to, Json extra = Json::object()) {
        extra.update(Json{{"token", admin}, {"fromDate", from}, {"toDate", to}});
        return app.ok("get_staff_attendance", extra);
    }
};

TEST_F(ClockTest, InOutAndInAgainOpensASecondRowForTheDay) {
    EXPECT_EQ(state(), nullptr);
    EXPECT_EQ(clock(), "in");
    const Json since = state();
    ASSERT_TRUE(since.is_number_integer());
    // The count helper returns the single integer of the query, here a check_in and not a count.
    // That works because exactly one row is open at this point.
    EXPECT_EQ(since, count("SELECT check_in FROM staff_attendance WHERE check_out IS NULL"));

    EXPECT_EQ(clock(), "out");
    EXPECT_EQ(state(), nullptr);
    EXPECT_EQ(clock(), "in");

    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_attendance WHERE user_id = ?1", me), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_attendance WHERE check_out IS NULL"), 1);
    // The open row has a NULL check_out, and a comparison with NULL is not true in SQL, so only
    // the closed one of the two rows is counted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_attendance WHERE check_out >= check_in"), 1);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT date) FROM staff_attendance"), 1);
    // No tzOffset was sent, so the row's date has to be the day at the club's own offset.
    EXPECT_EQ(text("SELECT date FROM staff_attendance WHERE user_id = ?1 LIMIT 1", me),
              clock_day(now_ms(), std::nullopt));
    // Clocking in and out leaves no audit row; the attendance row is the only record.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'staff_attendance'"), 0);
}

TEST_F(ClockTest, EachUserClocksOnlyTheirOwnShift) {
    const std::string desk = sign_in_with_keys(app, admin, {});
    EXPECT_EQ(clock({}, desk), "in");
    // The desk's open shift must not show up as the admin's, or the next call would clock the
    // admin out instead of in.
    EXPECT_EQ(state(), nullptr);
    EXPECT_EQ(clock(), "in");
    EXPECT_EQ(clock({}, desk), "out");
    EXPECT_TRUE(state().is_number_integer());
    EXPECT_EQ(state(desk), nullptr);
}

TEST_F(ClockTest, AShiftPastMidnightClosesWhileAForgottenOneStaysOpen) {
    // A shift can be closed for 16 hours after its check-in. The two rows lie one minute on either
    // side of that limit, which leaves the test a minute to run before "night" would cross it too.
    const std::int64_t now = now_ms();
    // Clocked in last night, on a date that is no longer today.
    add_row("night", me, "2000-01-01", now - 16 * hour_ms + minute_ms);
    // A clock-out forgotten the day before: older than any shift.
    add_row("forgotten", me, "2000-01-01", now - 16 * hour_ms - minute_ms);
    const std::string other = sign_in_with_keys(app, admin, {});
    add_row("someone-else", user_id_of(app, other), clock_day(now, std::nullopt), now - hour_ms);

    // Both open rows carry the same old date, so the choice between them can rest only on the age
    // of check_in.
    EXPECT_EQ(state(), now - 16 * hour_ms + minute_ms);
    EXPECT_EQ(clock({{"tzOffset", 180}}), "out");
    EXPECT_FALSE(is_open("night"));
    // Closing keeps the date of the clock-in, even when the clock-out comes on another day and
    // with another offset.
    EXPECT_EQ(text("SELECT date FROM staff_attendance WHERE id = ?1", "night"), "2000-01-01");

    // The forgotten row is left for a manager to see; the next clock-in starts today's shift.
    EXPECT_EQ(state(), nullptr);
    EXPECT_EQ(clock({{"tzOffset", 180}}), "in");
    EXPECT_TRUE(is_open("forgotten"));
    EXPECT_TRUE(is_open("someone-else"));
    // Two of this user's rows are open now, the forgotten one and the new one. Sorting by check_in
    // picks the new one, whose date follows the offset of 180 sent with it.
    EXPECT_EQ(text("SELECT date FROM staff_attendance WHERE check_out IS NULL AND user_id = ?1 "
                   "ORDER BY check_in DESC LIMIT 1",
                   me),
              clock_day(now_ms(), 180));
}

TEST_F(ClockTest, AnOffsetBeyondADayIsRefusedAndWritesNothing) {
    EXPECT_EQ(app.error("clock_in_out", {{"token", admin}, {"tzOffset", 1441}}), "Invalid time-zone offset");
    // The smallest 64-bit value has no positive counterpart, so a range check that negates it
    // would overflow.
    EXPECT_EQ(app.error("clock_in_out", {{"token", admin}, {"tzOffset", int64_min}}), "Invalid time-zone offset");
    EXPECT_EQ(app.error("get_staff_attendance",
                        {{"token", admin}, {"fromDate", "2024-03-01"}, {"toDate", "2024-03-01"}, {"tzOffset", -1441}}),
              "Invalid time-zone offset");
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_attendance"), 0);
    // The limit itself, 24 × 60 = 1440 minutes either way, is still accepted. A null offset counts
    // as none given, and the call closes the shift just opened.
    EXPECT_EQ(clock({{"tzOffset", -1440}}), "in");
    EXPECT_EQ(clock({{"tzOffset", nullptr}}), "out");
}

TEST_F(ClockTest, ShiftStartsAreStoredAsTypedAndAnEmptyOneClearsIt) {
    const std::string desk = sign_in_with_keys(app, admin, {});
    const std::string desk_id = user_id_of(app, desk);
    app.ok("set_user_shift", {{"token", admin}, {"userId", me}, {"shiftStart", "09:00"}});
    // The leading space is kept in storage, although late_minutes cannot read such a start and
    // counts no lateness for it.
    app.ok("set_user_shift", {{"token", admin}, {"userId", desk_id}, {"shiftStart", " 9:00"}});
    const Json shifts = app.ok("get_user_shifts", {{"token", admin}});
    EXPECT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts.value(me, ""), "09:00");
    EXPECT_EQ(shifts.value(desk_id, ""), " 9:00");

    // An empty text and a missing shiftStart both clear the start. The column goes back to NULL,
    // and the user drops out of the get_user_shifts object.
    app.ok("set_user_shift", {{"token", admin}, {"userId", desk_id}, {"shiftStart", ""}});
    app.ok("set_user_shift", {{"token", admin}, {"userId", me}});
    EXPECT_EQ(app.ok("get_user_shifts", {{"token", admin}}), Json::object());
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE shift_start IS NOT NULL"), 0);
}

TEST_F(ClockTest, AShiftForAnUnknownUserFailsAndNothingIsAudited) {
    // Taken as a baseline, because other actions may already have written audit rows; only a
    // change after the refused calls matters.
    const std::int64_t audits = audit_rows();
    EXPECT_EQ(app.error("set_user_shift", {{"token", admin}, {"userId", "no-such-user"}, {"shiftStart", "09:00"}}),
              "Query returned no rows");
    // The id is compared as plain text. Were it pasted into the SQL, the condition would hold for
    // every user and the update would go through.
    EXPECT_EQ(app.error("set_user_shift", {{"token", admin}, {"userId", "x' OR '1'='1"}, {"shiftStart", "09:00"}}),
              "Query returned no rows");
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE shift_start IS NOT NULL"), 0);
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(ClockTest, ShiftsAndTheReportNeedTheUsersPermissions) {
    const std::string viewer = sign_in_with_keys(app, admin, {"users:view"});
    const std::string nobody = sign_in_with_keys(app, admin, {});
    // Viewing users does not include changing them, so the error names the edit key that is
    // missing.
    EXPECT_EQ(app.error("set_user_shift", {{"token", viewer}, {"userId", me}, {"shiftStart", "09:00"}}),
              "PERMISSION_DENIED:users:edit");
    EXPECT_EQ(app.error("get_user_shifts", {{"token", nobody}}), "PERMISSION_DENIED:users:view");
    EXPECT_EQ(app.error("get_staff_attendance",
                        {{"token", nobody}, {"fromDate", "2024-03-01"}, {"toDate", "2024-03-01"}}),
              "PERMISSION_DENIED:users:view");
    EXPECT_EQ(app.ok("get_user_shifts", {{"token", viewer}}), Json::object());
    // Clocking needs no permission at all.
    EXPECT_EQ(clock({}, nobody), "in");
}

TEST_F(ClockTest, TheReportListsNewestDayFirstAndCountsLatenessOnlyForTheDaysArrival) {
    app.ok("set_user_shift", {{"token", admin}, {"userId", me}, {"shiftStart", "09:00"}});
    const std::string name = text("SELECT full_name FROM users WHERE id = ?1", me);
    // Arrives at 09:10 club time, ten minutes late, and stays 89'999 ms, which truncates to one
    // minute. The second row of that day starts at 14:00 club time and would be 300 minutes late
    // if it were counted as an arrival.
    add_row("a1", me, "2024-03-01", utc("2024-03-01", 7, 10), utc("2024-03-01", 7, 10) + 89'999);
    add_row("a2", me, "2024-03-01", utc("2024-03-01", 12, 0));  // back from a break, still here
    add_row("b1", me, "2024-03-02", utc("2024-03-02", 6, 55), utc("2024-03-02", 15, 0));
    // No user has this id, so the report has neither a name nor a shift start for it: it shows a
    // dash and no lateness but still lists the 60 minutes.
    add_row("gone", "deleted-user", "2024-03-02", utc("2024-03-02", 8, 0), utc("2024-03-02", 9, 0));
    // This row and the next lie one day outside the range on each side, which shows that both ends
    // are inclusive and nothing beyond them is listed.
    add_row("before", me, "2024-02-29", utc("2024-02-29", 10, 0));
    add_row("after", me, "2024-03-03", utc("2024-03-03", 10, 0));

    // Days run from newest to oldest, while the rows within a day run from the earlier check-in to
    // the later. From 06:55 to 15:00 is 8 × 60 + 5 = 485 minutes.
    const Json expected = Json::array({
        {{"userId", me}, {"name", name}, {"date", "2024-03-02"}, {"checkIn", utc("2024-03-02", 6, 55)},
         {"checkOut", utc("2024-03-02", 15, 0)}, {"minutes", 485}, {"lateMin", 0}},
        {{"userId", "deleted-user"}, {"name", "—"}, {"date", "2024-03-02"}, {"checkIn", utc("2024-03-02", 8, 0)},
         {"checkOut", utc("2024-03-02", 9, 0)}, {"minutes", 60}, {"lateMin", 0}},
        {{"userId", me}, {"name", name}, {"date", "2024-03-01"}, {"checkIn", utc("2024-03-01", 7, 10)},
         {"checkOut", utc("2024-03-01", 7, 10) + 89'999}, {"minutes", 1}, {"lateMin", 10}},
        {{"userId", me}, {"name", name}, {"date", "2024-03-01"}, {"checkIn", utc("2024-03-01", 12, 0)},
         {"checkOut", nullptr}, {"minutes", 0}, {"lateMin", 0}},
    });
    EXPECT_EQ(attendance("2024-03-01", "2024-03-02"), expected);
    EXPECT_EQ(attendance("2024-03-01", "2024-03-02", {{"tzOffset", nullptr}}), expected);

    // At 180 the same arrival reads 10:10, so it is 70 minutes late. The rows are still picked by
    // their stored date, which the offset does not move.
    const Json one_day = attendance("2024-03-01", "2024-03-01", {{"tzOffset", 180}});
    ASSERT_EQ(one_day.size(), 2u);
    EXPECT_EQ(one_day[0]["lateMin"], 70);
    EXPECT_EQ(one_day[1]["lateMin"], 0);
    // A range that ends before it starts is an empty report, not an error.
    EXPECT_EQ(attendance("2024-03-04", "2024-03-01"), Json::array());
}

}  // namespace
}  // namespace zarvo::testing
