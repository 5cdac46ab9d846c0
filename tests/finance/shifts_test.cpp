// A cashier's shift: where it starts, closing it against the counted drawer, and the
// managers' list of closings.
#include <gtest/gtest.h>

#include <algorithm>

#include "finance/cash_report_fixture.hpp"

namespace zarvo::testing {
namespace {

// Past shifts are written straight into shift_closings, so a test picks where the open shift
// starts; the closing under test then goes through the close_shift command. Members are
// initialised in the order declared, so desk must stay above desk_id, which is looked up from its
// token.
class ShiftsTest : public CashFixture {
protected:
    std::string desk = sign_in_with_keys(app, admin, {"cashbox:view", "cashbox:create"});
    std::string desk_id = user_id_of(app, desk);

    // Closings use an offset at which the local day began over two hours ago, so that a shift
    // reaching an hour back never starts at midnight, whenever the test runs.
    const std::int64_t tz = steady_offset();

    Json closing_args(const std::string& token, std::int64_t from, std::int64_t to, std::int64_t counted) const {
        return Json{{"token", token}, {"from", from}, {"to", to}, {"tzOffset", tz}, {"countedCash", counted}};
    }

    // Local midnight at offset 120 falls at 22:00 UTC. At 23:00 UTC it is 01:00 there, one hour
    // into the day, so -240 is taken instead, where it is 19:00.
    static std::int64_t steady_offset() {
        return now_ms() - local_midnight(120) > 2 * 3'600'000 ? 120 : -240;
    }

    // The user's open shift starts at `from`: a closing of theirs ends there.
    void shift_opened_at(const std::string& user_id, std::int64_t from) { stored_closing(user_id, from, from); }

    // The figures are all 0, since these rows serve to set a shift's start or to fill a list. The
    // id joins created_at and the user, so two closings of one user need different creation times.
    void stored_closing(const std::string& user_id, std::int64_t period_to, std::int64_t created_at) {
        exec("INSERT INTO shift_closings (id, user_id, period_from, period_to, expected_cash, counted_cash, difference,"
             " total_income, total_expenses, checkins, created_at) VALUES (?1, ?2, 0, ?3, 0, 0, 0, 0, 0, 0, ?4)",
             "closing-" + std::to_string(created_at) + "-" + user_id, user_id, period_to, created_at);
    }

    // The local midnight of today at the offset, through the calendar rather than arithmetic.
    static std::int64_t local_midnight(std::int64_t tz_offset) {
        // Formats the current instant as a date at the offset and parses it back at the same
        // offset, which drops the time of day. The clock is read on each call, so two calls can
        // fall on different days.
        return *parse_date_ms(date_from_ms(now_ms(), tz_offset), tz_offset);
    }

    std::int64_t rows(const char* table) { return count(std::string("SELECT COUNT(*) FROM ") + table); }
};

TEST_F(ShiftsTest, TheOpenShiftStartsAtTheLastEndOrTodaysLocalMidnight) {
    struct Case {
        const char* name;
        std::int64_t tz_offset;
        std::int64_t own_end_ago_ms;    // 0: no own closing
        std::int64_t other_end_ago_ms;  // another cashier's closing; 0: none
    };
    // The later of the user's last end and today's midnight wins. An end 30 hours ago lies before
    // midnight at any hour of the day; another cashier's end 1 ms ago would win if closings were
    // not filtered by user.
    const Case cases[] = {
        {"no closing, east of UTC", 120, 0, 0},
        {"no closing, west of UTC", -300, 0, 0},
        {"closed a minute ago", 120, 60'000, 0},
        {"closed yesterday", 120, 30 * 3'600'000LL, 0},
        {"only someone else closed", -300, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A closing left from the previous case would still set the start.
        exec("DELETE FROM shift_closings");
        const std::int64_t now = now_ms();
        if (c.own_end_ago_ms) stored_closing(desk_id, now - c.own_end_ago_ms, now);
        if (c.other_end_ago_ms) stored_closing(manager_id, now - c.other_end_ago_ms, now);
        const std::int64_t midnight_before = local_midnight(c.tz_offset);
        const std::int64_t start = app.ok("get_open_shift_start", {{"token", desk}, {"tzOffset", c.tz_offset}});
        const std::int64_t midnight_after = local_midnight(c.tz_offset);
        const std::int64_t own_end = c.own_end_ago_ms ? now - c.own_end_ago_ms : 0;
        // The call may straddle midnight; either day's answer is right then.
        EXPECT_TRUE(start == std::max(midnight_before, own_end) || start == std::max(midnight_after, own_end))
            << start;
    }
    // A day has 1,440 minutes, so 1,441 is the first offset past it.
    EXPECT_EQ(app.error("get_open_shift_start", {{"token", desk}, {"tzOffset", 1441}}), "Invalid time-zone offset");
}

TEST_F(ShiftsTest, AFailedReadOfPastClosingsIsAnErrorNotMidnight) {
    exec("DROP TABLE shift_closings");
    // The text is SQLite's own message. Falling back to midnight here could start a shift before
    // the last end and offer money that was already closed.
    EXPECT_EQ(app.error("get_open_shift_start", {{"token", desk}, {"tzOffset", 120}}), "no such table: shift_closings");
    const std::int64_t now = now_ms();
    EXPECT_EQ(app.error("close_shift", closing_args(desk, now - 3'600'000, now, 0)), "no such table: shift_closings");
}

// A drawer of 1,300 in cash, 500 by card and a cash refund of 100, with a card expense:
// 1,200 should be there.
TEST_F(ShiftsTest, ClosingStoresTheCashiersOwnFiguresAndTheDifferenceBothWays) {
    member("m-1");
    struct Case {
        std::int64_t counted;
        std::int64_t difference;
        Json note;
    };
    const Case cases[] = {{1200, 0, nullptr}, {1150, -50, "Short, told the manager"}, {1230, 30, "Found 30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted);
        // A new cashier for each case keeps the payments, visits and closings of earlier cases out
        // of the sums. The create key alone is enough to close.
        const std::string cashier = sign_in_with_keys(app, admin, {"cashbox:create"});
        const std::string cashier_id = user_id_of(app, cashier);
        const std::int64_t now = now_ms();
        const std::int64_t from = now - 3'600'000;
        // close_shift accepts no start but that of the open shift, so it is planted first.
        shift_opened_at(cashier_id, from);
        // Income takes every method and the refund: 1,300 + 500 - 100 = 1,700. The drawer takes
        // cash alone: 1,300 - 100 = 1,200. The 70 spent by card lowers neither and shows up in the
        // expenses.
        pay("subscription", 1300, "cash", cashier_id, now - 50 * 60'000);
        pay("pos", 500, "card", cashier_id, now - 40 * 60'000);
        pay("subscription", -100, "cash", cashier_id, now - 30 * 60'000);
        spend("Cleaning", 70, "card", cashier_id, now - 20 * 60'000);
        visit("m-1", now - 10 * 60'000, cashier_id);
        visit("m-1", now - 9 * 60'000, cashier_id);
        // The manager's own takings in the same hour are not this cashier's.
        pay("pos", 999, "cash", manager_id, now - 15 * 60'000);
        visit("m-1", now - 8 * 60'000, manager_id);

        Json args = closing_args(cashier, from, now, c.counted);
        // The first case sends no note key at all, and the answer must still carry the note as
        // null.
        if (!c.note.is_null()) args["note"] = c.note;
        const Json closing = app.ok("close_shift", args);
        EXPECT_EQ(closing["userId"], cashier_id);
        EXPECT_EQ(closing["userName"], text("SELECT full_name FROM users WHERE id = ?1", cashier_id));
        EXPECT_EQ(closing["periodFrom"], from);
        EXPECT_EQ(closing["periodTo"], now);
        EXPECT_EQ(closing["expectedCash"], 1200);
        EXPECT_EQ(closing["countedCash"], c.counted);
        // Counted minus expected: 1,150 - 1,200 = -50 for a short drawer, 1,230 - 1,200 = 30 for a
        // surplus.
        EXPECT_EQ(closing["difference"], c.difference);
        EXPECT_EQ(closing["totalIncome"], 1700);
        EXPECT_EQ(closing["totalExpenses"], 70);
        EXPECT_EQ(closing["checkins"], 2);
        EXPECT_EQ(closing["note"], c.note);
        EXPECT_EQ(closing.size(), 13u);

        const std::string id = closing["id"];
        // Reads the row back, since the answer alone would not show what was saved.
        EXPECT_EQ(count("SELECT difference FROM shift_closings WHERE id = ?1", id), c.difference);
        EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'close_shift' AND resource_id = ?1", id),
                  "expected 1200 counted " + std::to_string(c.counted));
        EXPECT_EQ(text("SELECT resource_type FROM audit_logs WHERE resource_id = ?1", id), "cashbox");
    }
}

// The manager sees every drawer but closes only their own.
TEST_F(ShiftsTest, AViewAllHolderClosesWithTheirOwnFigures) {
    const std::int64_t now = now_ms();
    // The manager's 90 less the 15 spent in cash makes the 75 expected below; this 400 would show
    // in the sums if seeing all drawers widened the closing.
    pay("pos", 400, "cash", desk_id, now - 20 * 60'000);
    pay("pos", 90, "cash", manager_id, now - 10 * 60'000);
    spend("Water", 15, "cash", manager_id, now - 5 * 60'000);
    // The admin token belongs to manager_id, so this is the shift that the command closes.
    shift_opened_at(manager_id, now - 3'600'000);
    const Json closing = app.ok("close_shift", closing_args(admin, now - 3'600'000, now, 75));
    EXPECT_EQ(closing["expectedCash"], 75);
    EXPECT_EQ(closing["totalIncome"], 90);
    EXPECT_EQ(closing["difference"], 0);
    EXPECT_EQ(closing["userName"], "Club Manager");
}

// Each refusal comes before the report is read, and leaves no closing and no audit row.
TEST_F(ShiftsTest, RefusedClosingsWriteNothingAndComeInTheirOrder) {
    const std::int64_t now = now_ms();
    const std::int64_t last_end = now - 10 * 60'000;
    shift_opened_at(desk_id, now - 3'600'000);
    // A real closing moves the desk's next start to last_end, the one start the cases below may
    // use.
    app.ok("close_shift", closing_args(desk, now - 3'600'000, last_end, 0));
    const std::string viewer = sign_in_with_keys(app, admin, {"cashbox:view"});
    const std::int64_t year_zero = utc("0001-01-01") - 1;

    const char* const overlap = "This period overlaps a shift you already closed — refresh and try again";
    const char* const future = "A shift can't end in the future";
    struct Case {
        const char* name;
        const std::string* token;
        std::int64_t from, to, tz_offset, counted;
        const char* error;
    };
    // Some rows break several rules at once to pin down which one is reported. A year-zero start
    // also differs from the last end, yet it gives the period error, so the order is period,
    // start, future end, count; the period also comes before the offset. The start must equal
    // last_end to the millisecond: one earlier and one later are refused alike.
    const Case cases[] = {
        {"no permission", &viewer, last_end, now, tz, 0, "PERMISSION_DENIED:cashbox:create"},
        {"before the last end", &desk, last_end - 1, now, tz, 0, overlap},
        // Starting later than the open shift would leave the money taken before it in no shift.
        {"after the last end", &desk, last_end + 1, now, tz, 0, overlap},
        {"only the last half second", &desk, now - 500, now, tz, 0, overlap},
        {"ends over a minute ahead", &desk, last_end, now + 61'000, tz, 0, future},
        {"negative count", &desk, last_end, now, tz, -1, "Invalid amount"},
        {"count past the bound", &desk, last_end, now, tz, 1'000'000'000'001, "Invalid amount"},
        {"offset past a day", &desk, last_end, now, 1441, 0, "Invalid time-zone offset"},
        {"year zero", &desk, year_zero, now, tz, 0, "Invalid period"},
        {"overlap before future before count", &desk, last_end - 1, now + 61'000, tz, -1, overlap},
        {"future before count", &desk, last_end, now + 61'000, tz, -1, future},
        {"period before offset", &desk, year_zero, now, 1441, 0, "Invalid period"},
    };
    // Counted after the setup's own closing, so that its rows are not taken for a refusal's.
    const std::int64_t closings = rows("shift_closings");
    const std::int64_t audits = rows("audit_logs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json args = closing_args(*c.token, c.from, c.to, c.counted);
        args["tzOffset"] = c.tz_offset;
        EXPECT_EQ(app.error("close_shift", args), c.error);
        EXPECT_EQ(rows("shift_closings"), closings);
        EXPECT_EQ(rows("audit_logs"), audits);
    }
    // From the last end exactly, to a clock half a minute ahead: the next shift closes.
    app.ok("close_shift", closing_args(desk, last_end, now + 30'000, 0));
    // An end 30 seconds ahead passes where 61 seconds was refused, which leaves room for a client
    // clock that runs a little fast.
    EXPECT_EQ(rows("shift_closings"), closings + 1);
}

TEST_F(ShiftsTest, ClosingsAreListedNewestFirstWithinScopeAndLimit) {
    // One more than the default limit of 100, so a missing limit and -1 give different sizes. The
    // creation times, 1001 to 1101, stay below the 5000 and 6000 that follow.
    for (std::int64_t i = 1; i <= 101; ++i) stored_closing(desk_id, i, 1000 + i);
    stored_closing(manager_id, 1, 5000);
    // The test creates no user with this id: the listing must keep such a closing and give its
    // name as null.
    stored_closing("left-the-club", 1, 6000);
    const std::string outsider = sign_in_with_keys(app, admin, {"cashbox:create"});

    struct Case {
        const std::string* token;
        Json limit;  // null: absent
        std::size_t expected;
    };
    // The desk has 101 closings of its own; the manager sees 103, with the two rows added after
    // them. A limit of 0 gives an empty list and -1 lifts the limit.
    const Case cases[] = {
        {&desk, nullptr, 100}, {&desk, 0, 0}, {&desk, -1, 101}, {&desk, 5, 5},
        {&admin, nullptr, 100}, {&admin, -1, 103}, {&admin, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.token == &desk ? "desk " : "manager ") + c.limit.dump());
        Json args = {{"token", *c.token}};
        if (!c.limit.is_null()) args["limit"] = c.limit;
        const Json list = app.ok("get_shift_closings", args);
        ASSERT_EQ(list.size(), c.expected);
        for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i - 1]["createdAt"], list[i]["createdAt"]);
        if (c.token == &desk) {
            for (const Json& row : list) EXPECT_EQ(row["userId"], desk_id);
        }
    }
    const Json everyone = app.ok("get_shift_closings", {{"token", admin}, {"limit", 2}});
    EXPECT_EQ(everyone[0]["userId"], "left-the-club");
    EXPECT_TRUE(everyone[0]["userName"].is_null());
    EXPECT_EQ(everyone[1]["userName"], "Club Manager");
    std::vector<std::string> keys;
    // Iteration follows the object's own order, so this pins the order of the fields as well as
    // their names.
    for (auto it = everyone[0].begin(); it != everyone[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "userId", "userName", "periodFrom", "periodTo", "expectedCash",
                                              "countedCash", "difference", "totalIncome", "totalExpenses", "checkins",
                                              "note", "createdAt"}));
    EXPECT_EQ(app.error("get_shift_closings", {{"token", outsider}}), "PERMISSION_DENIED:cashbox:view");
}

}  // namespace
}  // namespace zarvo::testing
