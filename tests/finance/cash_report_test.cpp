// The cash report as the cashbox and reports screens read it: what came in and went out,
// by day, method, kind, staff member and category.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <mutex>
#include <span>
#include <vector>

#include "db/query.hpp"
#include "finance/cash_report.hpp"
#include "finance/payment_names.hpp"
#include "system/text.hpp"

#include "finance/cash_report_fixture.hpp"
#include "support/scoped_state.hpp"

namespace zarvo::testing {
namespace {

using CashReportTest = CashFixture;

// Each payment alone on its own day: its sign decides first, then its exact kind; only the
// exact method "cash" reaches the drawer.
TEST_F(CashReportTest, EachPaymentIsClassifiedBySignBeforeKind) {
    struct Case {
        const char* kind;
        std::int64_t amount;
        const char* method;
        std::int64_t subscription, pos, other, refunds, cash;
    };
    const Case cases[] = {
        {"subscription", -200, "cash", 0, 0, 0, 200, -200},  // a refund paid back from the drawer
        {"pos", -80, "card", 0, 0, 0, 80, 0},
        {"refund", 50, "cash", 0, 0, 50, 0, 50},  // a refund row that is not negative is other income
        {"pos", 300, "Cash", 0, 300, 0, 0, 0},    // "Cash" is not cash
        {"renewal", 100, "cash", 100, 0, 0, 0, 100},
        {"installment", 40, "wallet", 40, 0, 0, 0, 0},
        {"adjustment", 30, "cash", 30, 0, 0, 0, 30},
        {"qr_card", 20, "card", 20, 0, 0, 0, 0},
        {"Subscription", 60, "cash", 0, 0, 60, 0, 60},  // kinds compare exactly
        {"pt_session", 70, "instapay", 0, 0, 70, 0, 0},
        {"day_pass", 0, "cash", 0, 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string day = add_days("2025-03-01", static_cast<std::int64_t>(i));
        pay(cases[i].kind, cases[i].amount, cases[i].method, manager_id, utc(day, 10));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.amount) + " " + c.method);
        const std::string day = add_days("2025-03-01", static_cast<std::int64_t>(i));
        const Json result = report(utc(day), utc(add_days(day, 1)));
        const Json& totals = result["totals"];
        EXPECT_EQ(totals["subscriptionIncome"], c.subscription);
        EXPECT_EQ(totals["posIncome"], c.pos);
        EXPECT_EQ(totals["otherIncome"], c.other);
        EXPECT_EQ(totals["refunds"], c.refunds);
        EXPECT_EQ(totals["income"], c.amount);
        EXPECT_EQ(totals["cashIncome"], c.cash);
        EXPECT_EQ(totals["expectedCash"], c.cash);
        EXPECT_EQ(totals["transactions"], 1);
        ASSERT_EQ(result["days"].size(), 1u);
        EXPECT_EQ(result["days"][0]["date"], day);
        EXPECT_EQ(result["days"][0]["refunds"], c.refunds);
        EXPECT_EQ(result["days"][0]["income"], c.amount);
        EXPECT_EQ(result["days"][0]["net"], c.amount);
    }
}

TEST_F(CashReportTest, ADayOfTheDrawerWithItsBreakdownsListsAndTotals) {
    exec("INSERT INTO users (id, email, full_name, password_hash, active, created_at) "
         "VALUES ('desk-2', 'desk2@club.test', 'Desk Two', 'x', 1, 0)");
    const std::string day = "2025-04-10";
    pay("subscription", 100, "card", manager_id, utc(day, 9));
    pay("pos", 100, "cash", std::nullopt, utc(day, 10));
    pay("pt", 300, "wallet", "desk-2", utc(day, 11));
    pay("other", 40, "cash", "left-the-club", utc(day, 12));
    pay("pos", 25, "cash", std::nullopt, utc(day, 13));
    spend("Water", 30, "cash", manager_id, utc(day, 14));
    spend("Cleaning", 30, "card", manager_id, utc(day, 15));
    spend("Rent", 500, "transfer", std::nullopt, utc(day, 16));
    // Outside the period on both sides.
    pay("pos", 999, "cash", manager_id, utc(day) - 1);
    spend("Rent", 999, "cash", manager_id, utc(add_days(day, 1)));

    const Json result = report(utc(day), utc(add_days(day, 1)));
    EXPECT_TRUE(result["userId"].is_null());
    const Json& totals = result["totals"];
    EXPECT_EQ(totals["income"], 565);
    EXPECT_EQ(totals["expenses"], 560);
    EXPECT_EQ(totals["net"], 5);
    EXPECT_EQ(totals["cashIncome"], 165);
    EXPECT_EQ(totals["cashExpenses"], 30);
    EXPECT_EQ(totals["expectedCash"], 135);
    EXPECT_EQ(totals["transactions"], 5);

    const auto rows = [](const Json& list) {
        std::vector<std::tuple<std::string, Json, std::int64_t, std::int64_t>> out;
        for (const Json& row : list) out.emplace_back(row["key"], row["label"], row["amount"], row["count"]);
        return out;
    };
    using Rows = std::vector<std::tuple<std::string, Json, std::int64_t, std::int64_t>>;
    // Largest first; the two categories of 30 in ascending key order.
    EXPECT_EQ(rows(result["byMethod"]), (Rows{{"wallet", nullptr, 300, 1}, {"cash", nullptr, 165, 3},
                                              {"card", nullptr, 100, 1}}));
    EXPECT_EQ(rows(result["byKind"]), (Rows{{"pt", nullptr, 300, 1}, {"pos", nullptr, 125, 2},
                                            {"subscription", nullptr, 100, 1}, {"other", nullptr, 40, 1}}));
    // Payments without a user form the "" group without a name; a deleted user keeps the key only.
    EXPECT_EQ(rows(result["byUser"]), (Rows{{"desk-2", "Desk Two", 300, 1}, {"", nullptr, 125, 2},
                                            {manager_id, "Club Manager", 100, 1}, {"left-the-club", nullptr, 40, 1}}));
    EXPECT_EQ(rows(result["expensesByCategory"]), (Rows{{"Rent", nullptr, 500, 1}, {"Cleaning", nullptr, 30, 1},
                                                        {"Water", nullptr, 30, 1}}));

    ASSERT_EQ(result["payments"].size(), 5u);
    EXPECT_EQ(result["payments"][0]["kind"], "subscription");
    EXPECT_EQ(result["payments"][4]["amount"], 25);
    EXPECT_EQ(result["payments"][2]["userName"], "Desk Two");
    EXPECT_EQ(result["payments"][0].size(), 11u);
    ASSERT_EQ(result["expenses"].size(), 3u);
    EXPECT_EQ(result["expenses"][0]["category"], "Water");
    EXPECT_TRUE(result["expenses"][2]["userId"].is_null());
    ASSERT_EQ(result["days"].size(), 1u);
    EXPECT_EQ(result["days"][0]["expenses"], 560);
    EXPECT_EQ(result["days"][0]["posIncome"], 125);

    std::vector<std::string> keys;
    for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"from", "to", "userId", "days", "totals", "byMethod", "byKind", "byUser",
                                              "expensesByCategory", "payments", "expenses"}));
}

// Each payment shows its member's current name, or the name stored with it once the member is
// gone, and its user's name. A period naming more members than are looked up one by one reads
// every member's name at once and must show the same names.
TEST_F(CashReportTest, PaymentsShowTheMembersCurrentOrStoredName) {
    for (const std::size_t members : {std::size_t{3}, PaymentNames::lookups_before_scan + 20}) {
        SCOPED_TRACE(members);
        exec("DELETE FROM payments");
        exec("BEGIN");
        for (std::size_t i = 0; i < members; ++i) {
            const std::string id = "m-" + std::to_string(members) + "-" + std::to_string(i);
            exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price, "
                 "subscription_start_date, subscription_end_date) "
                 "VALUES (?1, ?2, 'male', '01000000000', 500, '2025-01-01', '2025-12-31')",
                 id, "Now " + std::to_string(i));
            exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, user_id, created_at)"
                 " VALUES (?1, ?2, ?3, 'renewal', 100, 'cash', ?4, ?5)",
                 "pay-" + id, id, "Then " + std::to_string(i), manager_id,
                 utc("2025-05-02", 9) + static_cast<std::int64_t>(i));
        }
        exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, user_id, created_at)"
             " VALUES ('pay-gone', 'gone', 'Gone Member', 'renewal', 100, 'cash', 'left-the-club', ?1)",
             utc("2025-05-02", 20));
        exec("COMMIT");

        const Json payments = report(utc("2025-05-02"), utc("2025-05-03"))["payments"];
        ASSERT_EQ(payments.size(), members + 1);
        for (std::size_t i = 0; i < members; ++i) {
            ASSERT_EQ(payments[i]["memberName"], "Now " + std::to_string(i));
            ASSERT_EQ(payments[i]["userName"], "Club Manager");
        }
        EXPECT_EQ(payments[members]["memberName"], "Gone Member");
        EXPECT_EQ(payments[members]["memberId"], "gone");
        EXPECT_TRUE(payments[members]["userName"].is_null());
    }
}

TEST_F(CashReportTest, EqualMethodAmountsAreListedInKeyOrder) {
    pay("pos", 100, "cash", manager_id, utc("2025-04-11", 9));
    pay("pos", 100, "card", manager_id, utc("2025-04-11", 10));
    const Json result = report(utc("2025-04-11"), utc("2025-04-12"));
    ASSERT_EQ(result["byMethod"].size(), 2u);
    EXPECT_EQ(result["byMethod"][0]["key"], "card");
    EXPECT_EQ(result["byMethod"][1]["key"], "cash");
}

// Who may see whose drawer: a receptionist always their own, whatever they pass; a holder of
// `cashbox:view_all` or `reports:view` anyone's, or everyone's for null or "".
TEST_F(CashReportTest, TheUserFilterFollowsThePermissions) {
    const std::string receptionist = sign_in_with_keys(app, admin, {"cashbox:view"});
    const std::string receptionist_id = user_id_of(app, receptionist);
    const std::string overseer = sign_in_with_keys(app, admin, {"cashbox:view", "cashbox:view_all"}, "female");
    const std::string accountant = sign_in_with_keys(app, admin, {"reports:view"});
    const std::string outsider = sign_in_with_keys(app, admin, {"members:view"});
    // A male member's payment: a female-scoped overseer still sees it, since the drawer holds both.
    member("m-1", "male");
    exec("INSERT INTO payments (id, member_id, kind, amount, method, user_id, created_at)"
         " VALUES ('p-m', 'm-1', 'subscription', 400, 'cash', ?1, ?2)",
         receptionist_id, utc("2025-05-01", 10));
    pay("pos", 70, "cash", manager_id, utc("2025-05-01", 11));

    struct Case {
        const std::string* token;
        Json user_id;  // passed; "absent" leaves the key out
        Json expected_user;
        std::int64_t expected_income;
    };
    const Case cases[] = {
        {&receptionist, manager_id, receptionist_id, 400},
        {&receptionist, nullptr, receptionist_id, 400},
        {&receptionist, "absent", receptionist_id, 400},
        {&overseer, manager_id, manager_id, 70},
        {&overseer, "", nullptr, 470},
        {&overseer, receptionist_id, receptionist_id, 400},
        {&accountant, nullptr, nullptr, 470},
        {&accountant, "", nullptr, 470},
        {&accountant, "absent", nullptr, 470},
        {&admin, receptionist_id, receptionist_id, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_id.dump());
        Json args = report_args(utc("2025-05-01"), utc("2025-05-02"), 0, *c.token);
        if (c.user_id != "absent") args["userId"] = c.user_id;
        const Json result = app.ok("get_cash_report", args);
        EXPECT_EQ(result["userId"], c.expected_user);
        EXPECT_EQ(result["totals"]["income"], c.expected_income);
    }
    EXPECT_EQ(app.error("get_cash_report", report_args(0, 1, 0, outsider)), "PERMISSION_DENIED:cashbox:view");
}

// A day is the local calendar day of the page's offset, rounded toward minus infinity.
TEST_F(CashReportTest, MoneyVisitsAndSalesFallOnTheLocalDay) {
    member("m-1");
    struct Case {
        const char* what;
        std::int64_t tz_offset;
        std::int64_t at;
        const char* date;
    };
    const Case cases[] = {
        {"payment", 120, utc("2025-03-01", 22, 30), "2025-03-02"},
        {"visit", -300, utc("2025-03-02", 3), "2025-03-01"},
        {"expense", 120, utc("2025-03-01", 21, 59), "2025-03-01"},
        {"sale", -300, utc("2025-03-02", 5), "2025-03-02"},
        {"payment", 0, -1, "1969-12-31"},
        {"visit", 0, -86'400'000, "1969-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.at) + " tz " + std::to_string(c.tz_offset));
        exec("DELETE FROM payments");
        exec("DELETE FROM expenses");
        exec("DELETE FROM attendance_logs");
        exec("DELETE FROM subscriptions");
        const std::string what = c.what;
        if (what == "payment") pay("pos", 10, "cash", manager_id, c.at);
        if (what == "expense") spend("Water", 10, "cash", manager_id, c.at);
        if (what == "visit") visit("m-1", c.at, manager_id);
        if (what == "sale") sale("m-1", "new", manager_id, c.at);
        // Three local days around the instant; only its own day holds it.
        const std::int64_t from = *parse_date_ms(add_days(c.date, -1), c.tz_offset);
        const Json result = report(from, from + 3 * ms_per_day, c.tz_offset);
        ASSERT_EQ(result["days"].size(), 3u);
        for (const Json& day : result["days"]) {
            const bool own = day["date"] == c.date;
            EXPECT_EQ(day["income"], own && what == "payment" ? 10 : 0) << day["date"];
            EXPECT_EQ(day["expenses"], own && what == "expense" ? 10 : 0) << day["date"];
            EXPECT_EQ(day["checkins"], own && what == "visit" ? 1 : 0) << day["date"];
            EXPECT_EQ(day["newMembers"], own && what == "sale" ? 1 : 0) << day["date"];
        }
        EXPECT_EQ(result["days"][1]["date"], c.date);
    }
}

TEST_F(CashReportTest, TheVisitorWhoCameOnThreeDaysIsOneVisitorOfThePeriod) {
    member("regular");
    member("once");
    visit("regular", utc("2025-06-01", 8), manager_id);
    visit("regular", utc("2025-06-01", 18), manager_id);
    visit("regular", utc("2025-06-02", 8), std::nullopt);
    visit("regular", utc("2025-06-04", 8), manager_id);
    visit("once", utc("2025-06-02", 9), manager_id);
    sale("once", "new", manager_id, utc("2025-06-02", 9));
    sale("regular", "renewal", manager_id, utc("2025-06-04", 9));
    sale("regular", "Renewal", manager_id, utc("2025-06-04", 10));  // not exactly "renewal": a new member

    const Json result = report(utc("2025-06-01"), utc("2025-06-05"));
    EXPECT_EQ(result["totals"]["checkins"], 5);
    EXPECT_EQ(result["totals"]["uniqueVisitors"], 2);
    EXPECT_EQ(result["totals"]["newMembers"], 2);
    EXPECT_EQ(result["totals"]["renewals"], 1);
    ASSERT_EQ(result["days"].size(), 4u);
    const std::vector<std::pair<std::int64_t, std::int64_t>> visits = {{2, 1}, {2, 2}, {0, 0}, {1, 1}};
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(result["days"][i]["checkins"], visits[i].first) << i;
        EXPECT_EQ(result["days"][i]["uniqueVisitors"], visits[i].second) << i;
        // Visits alone move no money.
        EXPECT_EQ(result["days"][i]["income"], 0);
    }
    EXPECT_EQ(result["days"][3]["renewals"], 1);
    EXPECT_EQ(result["days"][3]["newMembers"], 1);

    // One receptionist's visits only.
    Json args = report_args(utc("2025-06-01"), utc("2025-06-05"));
    args["userId"] = manager_id;
    const Json own = app.ok("get_cash_report", args);
    EXPECT_EQ(own["totals"]["checkins"], 4);
    EXPECT_EQ(own["days"][1]["uniqueVisitors"], 1);
}

// More groups and visitors than a small club has: forty categories spent in turn, and a
// hundred members who come twice one day and once the next.
TEST_F(CashReportTest, ManyCategoriesAndVisitorsAreEachCountedOnce) {
    const std::string day = "2025-07-01", next = "2025-07-02";
    const auto name = [](const char* prefix, int i) { return prefix + std::to_string(100 + i).substr(1); };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) spend(name("cat-", i), 10, "cash", manager_id, utc(day, 9 + round));
    }
    spend("Rent", 500, "cash", manager_id, utc(day, 12));
    for (int i = 0; i < 100; ++i) member(name("m-", i));
    for (int i = 0; i < 100; ++i) {
        visit(name("m-", i), utc(day, 8), manager_id);
        visit(name("m-", i), utc(day, 18), manager_id);
        visit(name("m-", i), utc(next, 8), manager_id);
    }

    const Json result = report(utc(day), utc(add_days(next, 1)));
    const Json& categories = result["expensesByCategory"];
    ASSERT_EQ(categories.size(), 41u);
    EXPECT_EQ(categories[0]["key"], "Rent");
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(categories[i + 1]["key"], name("cat-", i));
        EXPECT_EQ(categories[i + 1]["amount"], 20);
        EXPECT_EQ(categories[i + 1]["count"], 2);
    }
    EXPECT_EQ(result["totals"]["expenses"], 1'300);
    EXPECT_EQ(result["totals"]["checkins"], 300);
    EXPECT_EQ(result["totals"]["uniqueVisitors"], 100);
    ASSERT_EQ(result["days"].size(), 2u);
    EXPECT_EQ(result["days"][0]["checkins"], 200);
    EXPECT_EQ(result["days"][0]["uniqueVisitors"], 100);
    EXPECT_EQ(result["days"][1]["checkins"], 100);
    EXPECT_EQ(result["days"][1]["uniqueVisitors"], 100);
}

// 1,200 days: the first 1,100 are seeded; later days appear only when money moved on them,
// and what happened on the others still counts in the totals.
TEST_F(CashReportTest, ALongPeriodSeedsEleven100DaysAndKeepsLaterDaysWithMoney) {
    member("m-1");
    const std::string first = "2020-01-01";
    pay("pos", 15, "cash", manager_id, utc(add_days(first, 1150), 12));
    spend("Rent", 5, "cash", manager_id, utc(add_days(first, 1180), 12));
    visit("m-1", utc(add_days(first, 1160), 12), manager_id);
    sale("m-1", "renewal", manager_id, utc(add_days(first, 1170), 12));
    visit("m-1", utc(add_days(first, 1099), 12), manager_id);

    const Json result = report(utc(first), utc(add_days(first, 1200)));
    const Json& days = result["days"];
    ASSERT_EQ(days.size(), 1102u);
    EXPECT_EQ(days[0]["date"], first);
    EXPECT_EQ(days[1099]["date"], add_days(first, 1099));
    EXPECT_EQ(days[1099]["checkins"], 1);
    EXPECT_EQ(days[1100]["date"], add_days(first, 1150));
    EXPECT_EQ(days[1100]["income"], 15);
    EXPECT_EQ(days[1101]["date"], add_days(first, 1180));
    EXPECT_EQ(days[1101]["net"], -5);
    EXPECT_EQ(result["totals"]["checkins"], 2);
    EXPECT_EQ(result["totals"]["renewals"], 1);
    EXPECT_EQ(result["totals"]["net"], 10);
}

TEST_F(CashReportTest, AReversedOrEmptyPeriodGivesAnEmptyReport) {
    member("m-1");
    pay("pos", 15, "cash", manager_id, utc("2025-07-01", 12));
    spend("Rent", 5, "cash", manager_id, utc("2025-07-01", 12));
    visit("m-1", utc("2025-07-01", 12), manager_id);
    sale("m-1", "new", manager_id, utc("2025-07-01", 12));
    for (const auto& [from, to] : {std::pair{utc("2025-07-02"), utc("2025-07-01")},
                                   std::pair{utc("2025-07-01", 12), utc("2025-07-01", 12)}}) {
        const Json result = report(from, to);
        EXPECT_EQ(result["from"], from);
        EXPECT_EQ(result["to"], to);
        for (const char* list : {"days", "byMethod", "byKind", "byUser", "expensesByCategory", "payments", "expenses"}) {
            EXPECT_EQ(result[list], Json::array()) << list;
        }
        for (const auto& [key, value] : result["totals"].items()) EXPECT_EQ(value, 0) << key;
        EXPECT_EQ(result["totals"].size(), 15u);
    }
}

TEST_F(CashReportTest, ArgumentsOutsideTheCalendarOrADayAwayAreRefused) {
    const std::int64_t year_one = utc("0001-01-01");
    const std::int64_t year_ten_thousand = utc("9999-12-31") + ms_per_day;
    struct Case {
        std::int64_t from, to, tz_offset;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {year_one - 1, 0, 0, "Invalid period"},
        {0, year_ten_thousand, 0, "Invalid period"},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, "Invalid period"},
        {0, 1, 1441, "Invalid time-zone offset"},
        {0, 1, -1441, "Invalid time-zone offset"},
        {year_one, year_ten_thousand - 1, 1440, nullptr},
        {0, 1, -1440, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to) + " " + std::to_string(c.tz_offset));
        const Reply reply = app.call("get_cash_report", report_args(c.from, c.to, c.tz_offset));
        if (c.error) {
            EXPECT_EQ(reply.error, c.error);
        } else {
            EXPECT_TRUE(reply.ok) << reply.error;
        }
    }
    EXPECT_EQ(in_arabic([&] { return app.error("get_cash_report", report_args(year_one - 1, 0)); }), "الفترة غير صحيحة");
}

// Sums that would leave the 64-bit range fail the report instead of wrapping.
TEST_F(CashReportTest, ASumBeyondTheIntegerRangeFailsWithInvalidAmount) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::vector<std::int64_t>> ledgers = {{big, big}, {lowest}, {-big, -big, -big}};
    for (const auto& amounts : ledgers) {
        exec("DELETE FROM payments");
        for (std::int64_t amount : amounts) pay("pos", amount, "cash", manager_id, utc("2025-08-01", 10));
        EXPECT_EQ(app.error("get_cash_report", report_args(utc("2025-08-01"), utc("2025-08-02"))), "Invalid amount");
    }
    // Two months are read in chunks side by side, and a sum still fails where it first leaves the
    // range, though a later refund brings it back within.
    exec("DELETE FROM payments");
    pay("pos", std::numeric_limits<std::int64_t>::max(), "cash", manager_id, utc("2025-08-01", 10));
    pay("other", 1, "cash", manager_id, utc("2025-08-31", 10));
    pay("refund", -5, "cash", manager_id, utc("2025-08-31", 11));
    EXPECT_EQ(app.error("get_cash_report", report_args(utc("2025-08-01"), utc("2025-10-01"))), "Invalid amount");
}

// A failing read is the report's error, never a report with a figure missing: on the one
// connection (a day) and when the visits and sales are read beside the money (a month). The
// tables go one by one, so the error names the table the report reads first.
TEST_F(CashReportTest, ADatabaseFailureIsTheReportsErrorText) {
    for (const char* table : {"subscriptions", "attendance_logs", "expenses", "payments"}) {
        exec(std::string("DROP TABLE ") + table);
        for (const std::int64_t days : {1, 30}) {
            EXPECT_EQ(app.error("get_cash_report", report_args(0, days * ms_per_day)),
                      std::string("no such table: ") + table)
                << days;
        }
    }
}

// A ledger with visits and sales on days with and without money, some past the seeded grid.
class CashReportReaderTest : public CashFixture {
protected:
    void SetUp() override {
        exec("INSERT INTO users (id, email, full_name, password_hash, active, created_at) "
             "VALUES ('desk-2', 'desk2@club.test', 'Desk Two', 'x', 1, 0)");
        for (const char* id : {"m-1", "m-2", "m-3"}) member(id);
        for (const std::int64_t day : {0, 1, 3, 40, 1'150}) {
            const std::string date = add_days(first, day);
            visit("m-1", utc(date, 1), manager_id);
            visit("m-1", utc(date, 23), "desk-2");
            visit("m-2", utc(date, 12), std::nullopt);
            sale("m-3", day % 2 ? "renewal" : "new", "desk-2", utc(date, 22, 30));
        }
        visit("m-3", utc(add_days(first, 1'160), 9), manager_id);
        for (const std::int64_t day : {1, 2, 1'150, 1'170}) {
            const std::string date = add_days(first, day);
            pay("pos", 40 + day, "cash", "desk-2", utc(date, 10));
            pay("subscription", 300, "card", manager_id, utc(date, 23, 30));
            spend("Water", 15, "cash", manager_id, utc(date, 11));
        }
    }

    // The report as JSON text, read on the main connection alone or beside the reader.
    std::string report_text(const Database* reader, std::int64_t from, std::int64_t to, std::int64_t tz_offset,
                            const std::optional<std::string>& user_id) {
        const std::lock_guard lock(app.state().db_lock);
        const Result<CashReport> built = build_cash_report(app.db(), reader, from, to, tz_offset, user_id);
        if (!built) return "error: " + built.error();
        const ReplyText text = json_text(*built);
        return std::string(text.data(), text.size());
    }

    const Database* reader() {
        const std::lock_guard lock(app.state().db_lock);
        return report_reader(app.state());
    }

    const std::string first = "2022-01-01";
};

// Visits and sales read on the reader connection in a thread of their own give the very report
// the one connection gives: a short period and day boundaries east and west of UTC, a period
// longer than the seeded grid, one user's figures and a reversed period.
TEST_F(CashReportReaderTest, TheReaderGivesTheSameReportAsTheOneConnection) {
    const Database* second = reader();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, &app.db());
    struct Case {
        std::int64_t from_day, to_day, tz_offset;
        std::optional<std::string> user_id;
    };
    const Case cases[] = {
        {0, 4, 120, std::nullopt},    {0, 4, -300, std::nullopt}, {0, 1'200, 0, std::nullopt},
        {0, 1'200, 60, "desk-2"},     {0, 1'200, 0, manager_id},  {1, 2, 0, std::nullopt},
        {1'200, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from_day) + " " + std::to_string(c.to_day) + " " + std::to_string(c.tz_offset) +
                     " " + c.user_id.value_or("every user"));
        const std::int64_t from = utc(add_days(first, c.from_day)), to = utc(add_days(first, c.to_day));
        const std::string alone = report_text(nullptr, from, to, c.tz_offset, c.user_id);
        EXPECT_EQ(alone.rfind("error", 0), std::string::npos) << alone;
        EXPECT_EQ(report_text(second, from, to, c.tz_offset, c.user_id), alone);
    }
    // The command reads a long period beside the reader, with the same figures.
    const Json result = report(utc(first), utc(add_days(first, 1'200)), 0);
    EXPECT_EQ(result["totals"]["checkins"], 16);
    EXPECT_EQ(result["totals"]["uniqueVisitors"], 3);
    EXPECT_EQ(result["totals"]["renewals"], 2);
    EXPECT_EQ(result["totals"]["newMembers"], 3);
    EXPECT_EQ(result["days"][1]["checkins"], 3);
    EXPECT_EQ(result["days"][1]["uniqueVisitors"], 2);
    EXPECT_EQ(result, Json::parse(report_text(nullptr, utc(first), utc(add_days(first, 1'200)), 0, std::nullopt)));
    // Writes still go through the main connection after the reader has read.
    pay("pos", 5, "cash", manager_id, utc(add_days(first, 1'170), 12));
    EXPECT_EQ(report(utc(first), utc(add_days(first, 1'200)), 0)["totals"]["income"],
              result["totals"]["income"].get<std::int64_t>() + 5);
}

// A database in memory has no file a second connection could open, and a file that can no
// longer be opened by its name leaves the report on the one connection, with the same reply.
TEST_F(CashReportReaderTest, WithoutAReaderTheReportIsReadOnTheOneConnection) {
    AppState in_memory;
    in_memory.db = Database(":memory:");
    EXPECT_EQ(report_reader(in_memory), nullptr);

    const std::int64_t from = utc(first), to = utc(add_days(first, 1'200));
    const std::string expected = report_text(nullptr, from, to, 0, std::nullopt);
    const std::string file = app.db().file_name();
    const std::string moved = file + ".moved";
    ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0);
    EXPECT_EQ(reader(), nullptr);
    EXPECT_EQ(report(from, to, 0), Json::parse(expected));
    ASSERT_EQ(std::rename(moved.c_str(), file.c_str()), 0);
    EXPECT_NE(reader(), nullptr);
}

// Ninety days of a busy drawer: every day payments of every kind, method and desk, visits of
// members who come on many days (some just after and just before midnight UTC) and of two who
// come in one week only, sales and expenses.
class CashReportChunksTest : public CashFixture {
protected:
    void SetUp() override {
        exec("INSERT INTO users (id, email, full_name, password_hash, active, created_at) "
             "VALUES ('desk-2', 'desk2@club.test', 'Desk Two', 'x', 1, 0)");
        for (const char* id : {"m-1", "m-2", "m-3", "m-4", "m-5", "m-6", "m-7"}) member(id);
        const char* kinds[] = {"subscription", "pos", "day_pass", "renewal", "refund"};
        const char* methods[] = {"cash", "card", "wallet"};
        for (std::int64_t day = 0; day < 90; ++day) {
            const std::string date = add_days(first, day);
            const std::string desk = day % 3 ? "desk-2" : manager_id;
            for (std::int64_t i = 0; i < 4; ++i) {
                const std::int64_t n = day * 4 + i;
                pay(kinds[n % 5], n % 5 == 4 ? -(n % 70) : 100 + n, methods[n % 3], desk, utc(date, 6 * i, 30));
            }
            visit("m-" + std::to_string(day % 5 + 1), utc(date, 0, 15), manager_id);
            visit("m-" + std::to_string(day % 3 + 1), utc(date, 12), "desk-2");
            visit("m-" + std::to_string(day % 4 + 1), utc(date, 23, 45), std::nullopt);
            if (day >= 60 && day < 63) visit("m-6", utc(date, 18), manager_id);
            if (day == 5 || day == 70) visit("m-7", utc(date, 7), "desk-2");
            if (day % 4 == 0) {
                sale("m-" + std::to_string(day % 5 + 1), day % 8 ? "new" : "renewal", desk, utc(date, 22));
            }
            if (day % 6 == 0) spend("Water", 15 + day, methods[day % 3], desk, utc(date, 11));
        }
    }

    // The report's JSON text built on `db` with the readers given.
    static std::string report_text(const Database& db, std::span<const Database* const> readers, std::int64_t from,
                                   std::int64_t to, std::int64_t tz_offset, const std::optional<std::string>& user) {
        const Result<CashReport> built = build_cash_report(db, readers, from, to, tz_offset, user);
        if (!built) return "error: " + built.error();
        const ReplyText text = json_text(*built);
        return std::string(text.data(), text.size());
    }

    const std::string first = "2025-01-01";
};

// A long period is cut into chunks of whole local days, read by as many connections as the pool
// lends side by side: whatever the number, the report is the very one the writer alone gives,
// east and west of UTC, for every user and one. The pooled connections all see a payment made
// after the read began.
TEST_F(CashReportChunksTest, ReadInChunksOnSeveralConnectionsTheReportIsTheOneConnections) {
    auto lease = app.state().readers.acquire();
    ASSERT_TRUE(lease);
    ReadHold hold(std::move(*lease));
    EXPECT_EQ(query_i64(hold.database(), "SELECT COUNT(*) FROM payments"), 360);
    pay("pt", 77, "cash", manager_id, utc(add_days(first, 45), 9));
    const std::vector<const Database*> readers = report_readers(app.state(), 5);
    ASSERT_FALSE(readers.empty());

    struct Case {
        std::int64_t from_day, to_day, tz_offset;
        std::optional<std::string> user_id;
    };
    const Case cases[] = {
        {0, 90, 0, std::nullopt}, {0, 90, 120, std::nullopt}, {3, 80, -300, std::nullopt},
        {0, 90, 180, "desk-2"},   {10, 31, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from_day) + " " + std::to_string(c.to_day) + " " + std::to_string(c.tz_offset) +
                     " " + c.user_id.value_or("every user"));
        const std::int64_t from = utc(add_days(first, c.from_day)), to = utc(add_days(first, c.to_day));
        std::string alone;
        {
            const std::lock_guard lock(app.state().db_lock);
            alone = report_text(app.db(), {}, from, to, c.tz_offset, c.user_id);
        }
        ASSERT_EQ(alone.rfind("error", 0), std::string::npos) << alone;
        for (std::size_t count = 0; count <= readers.size(); ++count) {
            EXPECT_EQ(report_text(hold.database(), std::span(readers.data(), count), from, to, c.tz_offset, c.user_id),
                      alone)
                << count << " readers";
        }
    }
    for (const Database* reader : readers) EXPECT_EQ(query_i64(*reader, "SELECT COUNT(*) FROM payments"), 361);
}

}  // namespace
}  // namespace zarvo::testing
