// The dashboard as the front desk reads it every two minutes: which blocks a role sees, the
// day's and month's figures, the series, and the lists of members who need attention.
#include "finance/dashboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "auth/roles.hpp"
#include "finance/cash_report_fixture.hpp"
#include "support/scoped_state.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// Seeds members, visits, sales, payments and stock rows straight into the database, calls
// get_dashboard through the application, and compares the JSON reply with figures worked out by
// hand. The tests share one clock reading: tz is chosen first, bounds is computed from it, and
// both the seeded timestamps and the expected labels come from bounds, so they agree with the
// offset sent in the request. Roles are tried by signing in with a chosen set of keys and, for
// gender scoping, a scope; without a token the admin asks. One test needs no database and checks
// the pure day and month arithmetic of dashboard_bounds on fixed instants.
class DashboardTest : public CashFixture {
protected:
    // An offset that puts the local clock near noon, so no test day turns over while a test runs.
    const std::int64_t tz = [] {
        // The UTC minute of the day, 0 to 1439. At 18:30 UTC it is 1110, so the offset becomes 720
        // - 1110 = -390 and the local clock reads 12:00. The result lies between -719 and 720,
        // well inside the day either way that the command accepts.
        const std::int64_t minute_of_day = (now_ms() / ms_per_minute) % (24 * 60);
        return 12 * 60 - minute_of_day;
    }();
    // Members are initialised in declaration order, so tz must stay above bounds and bounds above
    // today. The instant is frozen here: the command reads its own clock slightly later, which is
    // why the seeded times keep a margin from any limit they test.
    const DashboardBounds bounds = dashboard_bounds(now_ms(), tz);
    const std::string today = bounds.today;

    // The same tz that built bounds goes with the request; with another offset the server's local
    // days would not line up with the seeded rows.
    Json dashboard(const std::string& token = "") {
        return app.ok("get_dashboard", Json{{"token", token.empty() ? admin : token}, {"tzOffset", tz}});
    }

    // The view key comes first because widget keys alone do not open the dashboard. The rest is
    // built from the catalogue, so a new widget is granted here without an edit.
    static std::vector<std::string> every_widget_key() {
        std::vector<std::string> keys{"dashboard:view"};
        for (std::string_view widget : dashboard_widgets) keys.push_back("widget:" + std::string(widget));
        return keys;
    }

    // The start date lies far in the past, so the end date alone decides whether the subscription
    // is running. The price is 500 and no package, debt, session count or joining time is set;
    // tests that need those add them with set_member.
    void club_member(const std::string& id, const std::string& end_date, const std::string& gender = "male") {
        exec(
            "INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
            " subscription_end_date) VALUES (?1, ?2, ?3, '01000000000', 500, '2020-01-01', ?4)",
            id, "Member " + id, gender, end_date);
    }

    // Value is a template parameter so that text, numbers and an empty optional can all be bound
    // to the one placeholder.
    template <class Value>
    void set_member(const std::string& id, const std::string& column, const Value& value) {
        // A column name cannot be a bound parameter in SQL, so it is joined into the statement;
        // callers pass literal column names. The value and the id are bound.
        exec("UPDATE members SET " + column + " = ?1 WHERE id = ?2", value, id);
    }

    // Replaces an earlier value of the same key, so a test can go through several values of one
    // setting in a loop.
    void setting(const std::string& key, const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
    }

    // The id is built from member, status and start date, so one member can have several freezes
    // as long as these differ. Two freezes alike in all three would get the same id.
    void freeze(const std::string& member_id, const std::string& status, const std::string& start,
                const std::string& end) {
        exec(
            "INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status) VALUES (?1, ?2, ?3, ?4, "
            "?5)",
            "frz-" + member_id + status + start, member_id, start, end, status);
    }

    // An hour after local midnight today, `days` days back.
    std::int64_t early_on(std::int64_t days_back) const {
        // With the local clock near noon, 01:00 today is about eleven hours in the past: it counts
        // as today, yet is too old to count as a member still inside.
        return bounds.today_start - days_back * ms_per_day + 3'600'000;
    }

    // Keeps the order of the list, so comparing the result with a vector also checks the sorting.
    // The leaderboard names its members under memberId, hence the key parameter.
    static std::vector<std::string> ids(const Json& list, const char* key = "id") {
        std::vector<std::string> out;
        for (const Json& item : list) out.push_back(item[key].get<std::string>());
        return out;
    }
};

using Fields = std::set<std::string>;

// Each widget alone makes exactly its own fields non-null; "or" gates share theirs.
TEST_F(DashboardTest, EachWidgetAloneFillsOnlyItsOwnFields) {
    // A field may stand under several widgets: expiring7 belongs to both kpi_expiring and
    // list_expiring, and either one fills it. The two widgets with an empty set are reported as
    // visible but fill no field of this reply.
    const std::map<std::string, Fields> gates{
        {"kpi_members", {"totalMembers", "activeMembers", "expiredMembers", "frozenNow"}},
        {"kpi_checkins", {"checkinsToday", "checkinsYesterday", "checkinsWeek", "insideNow"}},
        {"kpi_new_members", {"newMembersToday", "newMembersMonth", "renewalsMonth"}},
        {"kpi_expiring", {"expiring7", "expiringToday"}},
        {"kpi_revenue_today", {"revenueToday", "revenueYesterday"}},
        {"kpi_revenue_month", {"revenueMonth", "revenueLastMonth", "expensesMonth"}},
        {"kpi_pos_today", {"posToday", "posMonth"}},
        {"kpi_debts", {"debtsTotal", "debtors"}},
        {"chart_revenue", {"revenueSeries"}},
        {"chart_checkins", {"checkinsSeries"}},
        {"heatmap_peak", {"heatmap"}},
        {"goal_progress", {"revenueMonth", "revenueLastMonth", "expensesMonth", "monthlyTarget"}},
        {"list_expiring", {"expiring7", "expiringToday", "expiring", "recentlyExpired", "lowSessions"}},
        {"list_at_risk", {"atRisk"}},
        {"list_debts", {"debtsTotal", "debtors", "debts"}},
        {"list_low_stock", {"lowStock"}},
        {"list_birthdays", {"birthdays"}},
        {"list_recent_checkins", {"recentCheckins"}},
        {"top_products", {"topProducts"}},
        {"packages_split", {"packagesSplit"}},
        {"leaderboard", {"leaderboard"}},
        {"churn_radar", {}},
        {"crowd_meter", {}},
    };
    // Stops the test when the catalogue gains or loses a widget without a matching entry here;
    // otherwise a new widget would go unchecked.
    ASSERT_EQ(gates.size(), dashboard_widgets.size());
    const auto filled = [](const Json& data) {
        Fields fields;
        for (const auto& [key, value] : data.items()) {
            // The widgets array is present even when empty, so it is left out. A count of 0 or an
            // empty list is not null and counts as filled, which is how the test tells "nothing
            // there" from "not yours to see".
            if (key != "widgets" && !value.is_null()) fields.insert(key);
        }
        return fields;
    };

    // The view key without any widget key is accepted and returns the full set of keys with null
    // values, so the shape of the reply does not depend on the role.
    const Json none = dashboard(sign_in_with_keys(app, admin, {"dashboard:view"}));
    EXPECT_EQ(none.size(), 38u);
    EXPECT_EQ(none["widgets"], Json::array());
    EXPECT_EQ(filled(none), Fields{});

    for (const auto& [widget, fields] : gates) {
        SCOPED_TRACE(widget);
        const Json data = dashboard(sign_in_with_keys(app, admin, {"dashboard:view", "widget:" + widget}));
        // 38 is the 37 different fields named in gates plus widgets itself. A field added to the
        // reply changes this number here and in the super admin's test.
        EXPECT_EQ(data.size(), 38u);
        EXPECT_EQ(data["widgets"], Json::array({widget}));
        EXPECT_EQ(filled(data), fields);
    }
}

// The opposite end from the view-only role: no field may be null, and the widgets must come in
// catalogue order because the arrays are compared whole.
TEST_F(DashboardTest, ASuperAdminGetsEveryBlockWithFullSeries) {
    const Json data = dashboard();
    ASSERT_EQ(data.size(), 38u);
    Json catalogue = Json::array();
    for (std::string_view widget : dashboard_widgets) catalogue.push_back(std::string(widget));
    EXPECT_EQ(data["widgets"], catalogue);
    for (const auto& [key, value] : data.items()) EXPECT_FALSE(value.is_null()) << key;

    // The series run oldest to newest and include today: 30 points put today at index 29 and the
    // day 29 days back at index 0. Days without money still get a point.
    ASSERT_EQ(data["revenueSeries"].size(), 30u);
    EXPECT_EQ(data["revenueSeries"][29]["label"], today);
    EXPECT_EQ(data["revenueSeries"][0]["label"], add_days(today, -29));
    ASSERT_EQ(data["checkinsSeries"].size(), 14u);
    EXPECT_EQ(data["checkinsSeries"][13]["label"], today);
    EXPECT_EQ(data["checkinsSeries"][0]["label"], add_days(today, -13));
    ASSERT_EQ(data["heatmap"].size(), 7u);
    // Seven weekday rows of 24 hours exist even without a single visit, so a reader can index any
    // cell.
    for (const Json& row : data["heatmap"]) EXPECT_EQ(row, Json(std::vector<int>(24, 0)));
    EXPECT_EQ(data["monthlyTarget"], 0);  // unset
}

TEST_F(DashboardTest, TheCallerNeedsTheDashboardAndAWholeMinuteOffset) {
    // This role holds a widget key and another page's view key, which shows that neither stands in
    // for dashboard:view.
    const std::string cashier = sign_in_with_keys(app, admin, {"cashbox:view", "widget:kpi_members"});
    EXPECT_EQ(app.error("get_dashboard", {{"token", cashier}, {"tzOffset", 120}}), "PERMISSION_DENIED:dashboard:view");
    EXPECT_EQ(app.error("get_dashboard", {{"token", "no-such-session"}, {"tzOffset", 120}}), "SESSION_INVALID");
    // A fraction and a missing offset are both refused while the arguments are read. The rfind
    // call with position 0 compares the start of the message alone, leaving the detail after it
    // free to vary.
    for (const Json& args : {Json{{"token", admin}, {"tzOffset", 120.5}}, Json{{"token", admin}}}) {
        EXPECT_EQ(app.error("get_dashboard", args).rfind("invalid args `tzOffset` for command `get_dashboard`", 0), 0u)
            << args.dump();
    }
    // 1441 is one minute more than the 24 * 60 minutes of a day. Such a value is a whole number,
    // so it passes the argument reading and is refused by the range check with a message of its
    // own.
    for (std::int64_t offset : {1441, -1441}) {
        EXPECT_EQ(app.error("get_dashboard", {{"token", admin}, {"tzOffset", offset}}), "Invalid time-zone offset");
    }
    EXPECT_EQ(in_arabic([&] { return app.error("get_dashboard", {{"token", admin}, {"tzOffset", 5000}}); }),
              "فرق التوقيت غير صحيح");
    // A whole day either way is still an offset.
    EXPECT_TRUE(app.call("get_dashboard", Json{{"token", admin}, {"tzOffset", 1440}}).ok);
    EXPECT_TRUE(app.call("get_dashboard", Json{{"token", admin}, {"tzOffset", -1440}}).ok);
}

// Fixed instants cover the turns of day, month and year that a test running on the real clock
// would meet on a few dates a year.
TEST(DashboardBounds, AreComputedFromTheClockAndTheOffsetAlone) {
    // Builds a UTC instant in milliseconds. The expected starts are written with it too, so a
    // local midnight at +120 appears as 22:00 UTC on the previous date.
    const auto at = [](const std::string& date, std::int64_t hour, std::int64_t minute = 0) {
        return *parse_date_ms(date, 0) + (hour * 60 + minute) * ms_per_minute;
    };
    struct Case {
        const char* what;
        std::int64_t now;
        std::int64_t tz;
        const char* today;
        std::int64_t today_start, month_start, last_month_start;
        const char* in_seven_days;
        const char* three_days_ago;
    };
    // In the first case 23:30 UTC plus 120 minutes is 01:30 on 1 July. Local midnight is therefore
    // 22:00 UTC on 30 June, which is also the month's start, and last month starts at 22:00 UTC on
    // 31 May. At -300 the shift goes the other way: local midnight falls at 05:00 UTC.
    const Case cases[] = {
        {"23:30 UTC at +120 is already the next local day", at("2025-06-30", 23, 30), 120, "2025-07-01",
         at("2025-06-30", 22), at("2025-06-30", 22), at("2025-05-31", 22), "2025-07-08", "2025-06-28"},
        {"the 1st of a month", at("2025-03-01", 8), 0, "2025-03-01", at("2025-03-01", 0), at("2025-03-01", 0),
         at("2025-02-01", 0), "2025-03-08", "2025-02-26"},
        {"January looks back to December", at("2025-01-02", 10), 0, "2025-01-02", at("2025-01-02", 0),
         at("2025-01-01", 0), at("2024-12-01", 0), "2025-01-09", "2024-12-30"},
        {"a negative offset is still the day before", at("2024-03-01", 3), -300, "2024-02-29", at("2024-02-29", 5),
         at("2024-02-01", 5), at("2024-01-01", 5), "2024-03-07", "2024-02-26"},
        {"a clock before 1970 reads as 1970", -5, 0, "1970-01-01", 0, 0, at("1969-12-01", 0), "1970-01-08",
         "1969-12-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DashboardBounds b = dashboard_bounds(c.now, c.tz);
        // A clock before 1970 is raised to 0 before anything is derived from it, so the last case
        // gives the bounds of 1970-01-01. The month before may still start at a negative time.
        EXPECT_EQ(b.now, std::max<std::int64_t>(c.now, 0));
        EXPECT_EQ(b.today, c.today);
        EXPECT_EQ(b.today_start, c.today_start);
        // The offset is a fixed number of minutes, so a local day is exactly 24 hours long and
        // tomorrow can be had by adding one.
        EXPECT_EQ(b.tomorrow_start, c.today_start + ms_per_day);
        EXPECT_EQ(b.month_start, c.month_start);
        EXPECT_EQ(b.last_month_start, c.last_month_start);
        EXPECT_EQ(b.in_seven_days, c.in_seven_days);
        EXPECT_EQ(b.three_days_ago, c.three_days_ago);
    }
}

// Every payment kind counts in the revenue, refunds included; the store's net sales are its
// own payments plus refunds, so a day of refunds gives a negative `b`.
TEST_F(DashboardTest, RefundsLowerTodaysRevenueAndTheStoresShare) {
    pay("subscription", 500, "cash", manager_id, early_on(0));
    pay("pos", 300, "cash", manager_id, early_on(0));
    pay("refund", -100, "cash", manager_id, early_on(0));
    pay("refund", -50, "card", manager_id, early_on(1));
    // Lies exactly on the first millisecond of tomorrow, so it proves that the end of today is
    // exclusive. The month's revenue expected below leaves out these 70 as well.
    pay("pt_session", 70, "card", manager_id, bounds.tomorrow_start);  // tomorrow: not today's
    // An expense goes into expensesMonth and leaves the revenue as it is: revenueToday is 500 +
    // 300 - 100 = 700, not 660.
    spend("Water", 40, "cash", manager_id, early_on(0));
    setting("monthly_target", "10000");

    const Json data = dashboard();
    EXPECT_EQ(data["revenueToday"], 700);
    EXPECT_EQ(data["revenueYesterday"], -50);
    EXPECT_EQ(data["posToday"], 200);
    const Json& series = data["revenueSeries"];
    // Here a + b equals the day's revenue: b is the store's 300 - 100 = 200 and a the remaining
    // 500. Yesterday holds just a card refund, so its whole -50 is in b and a stays 0.
    EXPECT_EQ(series[29], (Json{{"label", today}, {"a", 500}, {"b", 200}}));
    EXPECT_EQ(series[28], (Json{{"label", add_days(today, -1)}, {"a", 0}, {"b", -50}}));
    EXPECT_EQ(data["monthlyTarget"], 10000);
    // The month so far holds today, and yesterday too unless today is the 1st.
    const bool first_of_month = today.substr(8) == "01";
    // On the 1st, yesterday's refund of 50 belongs to last month: this month is 700 and last month
    // -50. On other days this month is 700 - 50 = 650 and last month 0.
    EXPECT_EQ(data["revenueMonth"], first_of_month ? 700 : 650);
    EXPECT_EQ(data["revenueLastMonth"], first_of_month ? -50 : 0);
    EXPECT_EQ(data["posMonth"], first_of_month ? 200 : 150);
    EXPECT_EQ(data["expensesMonth"], 40);

    // A target that is not a number reads as 0, the same as an unset one, and does not fail the
    // dashboard.
    setting("monthly_target", "a lot");
    EXPECT_EQ(dashboard()["monthlyTarget"], 0);
}

TEST_F(DashboardTest, VisitsAndSubscriptionsAreCountedByLocalDay) {
    club_member("m1", "2030-01-01");
    club_member("m2", "2030-01-01");
    visit("m1", early_on(0), manager_id);
    visit("m1", bounds.now - 60'000, manager_id);
    visit("m2", early_on(1), manager_id);
    visit("m2", early_on(6), manager_id);
    // The week is today and the six local days before it, so the visit six days back is its oldest
    // one and this one falls just outside.
    visit("m2", early_on(7), manager_id);  // eight days ago: outside the week
    sale("m1", "new", manager_id, early_on(0));
    sale("m2", "renewal", manager_id, early_on(1));
    // Imported with a start date ahead, a subscription is dated then: not one of today's.
    sale("m2", "new", manager_id, bounds.tomorrow_start + 12 * 60 * ms_per_minute);

    const Json data = dashboard();
    EXPECT_EQ(data["checkinsToday"], 2);
    EXPECT_EQ(data["checkinsYesterday"], 1);
    // Two visits today, one yesterday and one six days back make 4. These are visits, not people:
    // m1 came twice today and counts twice.
    EXPECT_EQ(data["checkinsWeek"], 4);
    // Of m1's two visits today the one a minute old counts as inside; those at 01:00 are hours old
    // by now.
    EXPECT_EQ(data["insideNow"], 1);
    EXPECT_EQ(data["newMembersToday"], 1);
    // In this series a is the day's visits and b its subscriptions, new ones and renewals
    // together. Yesterday's b is 1 from the renewal, though that sale is no new member.
    EXPECT_EQ(data["checkinsSeries"][13], (Json{{"label", today}, {"a", 2}, {"b", 1}}));
    EXPECT_EQ(data["checkinsSeries"][12], (Json{{"label", add_days(today, -1)}, {"a", 1}, {"b", 1}}));
    // The heat map counts the last 30 local days by weekday and hour: three visits at 01:00.
    std::int64_t at_one = 0, all = 0;
    // Summing over the weekdays keeps the test independent of the weekday it runs on. Column 1
    // holds the four early_on visits, from 0, 1, 6 and 7 days back; m1's visit of a minute ago is
    // near noon and brings the total to 5.
    for (const Json& row : data["heatmap"]) {
        at_one += row[1].get<std::int64_t>();
        for (const Json& cell : row) all += cell.get<std::int64_t>();
    }
    EXPECT_EQ(at_one, 4);
    EXPECT_EQ(all, 5);
}

// The last day of a subscription still belongs to it. The members sit on both sides of each limit:
// yesterday and today for active, seven and eight days ahead for expiring.
TEST_F(DashboardTest, ASubscriptionEndingTodayIsActiveAndExpiring) {
    club_member("ends-today", today);
    club_member("ends-in-7", add_days(today, 7));
    club_member("ends-in-8", add_days(today, 8));
    club_member("ended-yesterday", add_days(today, -1));
    club_member("ended-long-ago", "2019-05-01");
    set_member("ends-today", "remaining_amount", 300);
    set_member("ends-in-8", "remaining_amount", 200);
    set_member("ended-yesterday", "remaining_amount", -50);  // overpaid: owes nothing
    // A freeze counts when its dates include today and its status is active or scheduled. Of the
    // four rows here two qualify, both of ends-in-8; ends-in-7 starts tomorrow and the one of
    // ends-today is marked ended.
    freeze("ends-in-8", "active", add_days(today, -2), add_days(today, 5));
    freeze("ends-in-8", "scheduled", today, today);                            // the same member counts once
    freeze("ends-in-7", "scheduled", add_days(today, 1), add_days(today, 9));  // not yet
    freeze("ends-today", "ended", add_days(today, -2), add_days(today, 5));

    const Json data = dashboard();
    EXPECT_EQ(data["totalMembers"], 5);
    EXPECT_EQ(data["activeMembers"], 3);
    EXPECT_EQ(data["expiredMembers"], 2);
    // Both ends of the range count: today and today plus 7 are in, plus 8 is out.
    EXPECT_EQ(data["expiring7"], 2);
    EXPECT_EQ(data["expiringToday"], 1);
    EXPECT_EQ(data["frozenNow"], 1);
    // 300 + 200. The negative balance of ended-yesterday neither lowers the sum to 450 nor makes a
    // third debtor.
    EXPECT_EQ(data["debtsTotal"], 500);
    EXPECT_EQ(data["debtors"], 2);
    EXPECT_EQ(ids(data["expiring"]), (std::vector<std::string>{"ends-today", "ends-in-7"}));
    EXPECT_EQ(ids(data["recentlyExpired"]), std::vector<std::string>{"ended-yesterday"});
    EXPECT_EQ(ids(data["debts"]), (std::vector<std::string>{"ends-today", "ends-in-8"}));
    // No absence setting is made here, so just the rule that does not depend on it is checked: an
    // ended subscription is not at risk.
    for (const std::string& id : ids(data["atRisk"])) EXPECT_NE(id, "ended-yesterday");
}

// A desk limited to one gender reads its own section's day in every member figure: members,
// visits, new members and renewals, freezes, the series, the heat map and every list. Money
// stays whole-club.
TEST_F(DashboardTest, AGenderScopedDeskCountsOnlyItsOwnMembersButTheClubsMoney) {
    // The two sections are deliberately uneven, 3 women against 2 men with different visits and
    // sales, so a figure that ignored the scope would differ from the expected one in at least one
    // desk.
    club_member("f1", today, "female");
    club_member("f2", "2019-01-01", "female");
    club_member("f3", add_days(today, 3), "female");
    club_member("m1", today, "male");
    club_member("m2", add_days(today, 3), "male");
    for (const char* id : {"f1", "m1", "m2"}) set_member(id, "remaining_amount", 100);
    visit("f1", bounds.now - 120'000, manager_id);
    visit("f3", early_on(6), manager_id);
    visit("m1", bounds.now - 60'000, manager_id);
    visit("m1", early_on(1), manager_id);
    visit("m2", early_on(0), manager_id);
    sale("f1", "new", manager_id, early_on(0));
    sale("m1", "new", manager_id, early_on(0));
    sale("m2", "new", manager_id, early_on(0));
    sale("m2", "renewal", manager_id, early_on(0) + 60'000);
    freeze("f1", "active", add_days(today, -1), add_days(today, 2));
    freeze("m1", "scheduled", today, add_days(today, 2));
    pay("renewal", 300, "cash", manager_id, early_on(0));
    // With a limit of two days f3, last seen six days ago, is at risk, while f1, m1 and m2 all
    // came today. f2 never came, but her subscription has ended, which keeps her off the list.
    setting("at_risk_days", "2");

    using Ids = std::vector<std::string>;
    struct Desk {
        std::string scope;
        std::int64_t members, checkins_today, checkins_yesterday, checkins_week, inside_now;
        std::int64_t new_today, renewals, frozen, debtors, visits_30_days;
        Json today_point;  // the check-ins series' last point
        Ids expiring, recent_checkins, at_risk, leaderboard;
    };
    // The counts in the all row are the sums of the two above it: check-ins this week 2 + 3 = 5,
    // subscriptions today 1 + 3 = 4. Its lists are merged by their own order, not joined: expiring
    // runs f1, m1 for today, then f3, m2.
    const std::vector<Desk> desks{
        {"female", 3, 1, 0, 2, 1, 1, 0, 1, 1, 2, {{"label", today}, {"a", 1}, {"b", 1}},
         Ids{"f1", "f3"}, Ids{"f1", "f3"}, Ids{"f3"}, Ids{"f1"}},
        {"male", 2, 2, 1, 3, 1, 2, 1, 1, 2, 3, {{"label", today}, {"a", 2}, {"b", 3}},
         Ids{"m1", "m2"}, Ids{"m1", "m2", "m1"}, Ids{}, Ids{"m1", "m2"}},
        {"all", 5, 3, 1, 5, 2, 3, 1, 2, 3, 5, {{"label", today}, {"a", 3}, {"b", 4}},
         Ids{"f1", "m1", "f3", "m2"}, Ids{"m1", "f1", "m2", "m1", "f3"}, Ids{"f3"}, Ids{"f1", "m1", "m2"}},
    };
    std::map<std::string, Json> heatmaps;
    // The admin's reply serves as the reference for the money and the heat map, and is taken from
    // the same rows before the desks sign in.
    const Json whole = dashboard();
    for (const Desk& desk : desks) {
        SCOPED_TRACE(desk.scope);
        const Json data = dashboard(sign_in_with_keys(app, admin, every_widget_key(), desk.scope));
        EXPECT_EQ(data["totalMembers"], desk.members);
        EXPECT_EQ(data["checkinsToday"], desk.checkins_today);
        EXPECT_EQ(data["checkinsYesterday"], desk.checkins_yesterday);
        EXPECT_EQ(data["checkinsWeek"], desk.checkins_week);
        EXPECT_EQ(data["insideNow"], desk.inside_now);
        EXPECT_EQ(data["newMembersToday"], desk.new_today);
        // All sales are dated today, so the day's and the month's new members are equal whatever
        // the date.
        EXPECT_EQ(data["newMembersMonth"], desk.new_today);
        EXPECT_EQ(data["renewalsMonth"], desk.renewals);
        EXPECT_EQ(data["frozenNow"], desk.frozen);
        EXPECT_EQ(data["debtors"], desk.debtors);
        EXPECT_EQ(data["debtsTotal"], desk.debtors * 100);
        EXPECT_EQ(data["checkinsSeries"][13], desk.today_point);
        std::int64_t visits = 0;
        for (const Json& row : data["heatmap"]) {
            for (const Json& cell : row) visits += cell.get<std::int64_t>();
        }
        EXPECT_EQ(visits, desk.visits_30_days);
        heatmaps[desk.scope] = data["heatmap"];
        EXPECT_EQ(ids(data["expiring"]), desk.expiring);
        EXPECT_EQ(ids(data["recentCheckins"]), desk.recent_checkins);
        EXPECT_EQ(ids(data["atRisk"]), desk.at_risk);
        // Today's visitors lead the month's board whichever day of the month it is.
        const Ids board = ids(data["leaderboard"], "memberId");
        // Membership is checked instead of the exact list because f3's visit of six days ago
        // belongs to the month's board on some dates and not on others. The next loop checks that
        // nobody from the other section is on it.
        for (const std::string& id : desk.leaderboard) EXPECT_NE(std::find(board.begin(), board.end(), id), board.end()) << id;
        for (const std::string& id : board) {
            EXPECT_TRUE(desk.scope == "all" || id[0] == desk.scope[0]) << id;
        }
        // The money is the club's whoever reads it.
        EXPECT_EQ(data["revenueToday"], whole["revenueToday"]);
        EXPECT_EQ(data["revenueMonth"], whole["revenueMonth"]);
        EXPECT_EQ(data["revenueSeries"], whole["revenueSeries"]);
    }
    // Each section's visits fall in the very cells the whole club's heat map puts them in.
    for (std::size_t day = 0; day < 7; ++day) {
        // Checked cell by cell, since equal totals would not show a visit that a scoped query had
        // put under another hour or weekday.
        for (std::size_t hour = 0; hour < 24; ++hour) {
            EXPECT_EQ(heatmaps["female"][day][hour].get<std::int64_t>() + heatmaps["male"][day][hour].get<std::int64_t>(),
                      heatmaps["all"][day][hour].get<std::int64_t>())
                << day << " " << hour;
        }
    }
    EXPECT_EQ(heatmaps["all"], whole["heatmap"]);

    const Json women = dashboard(sign_in_with_keys(app, admin, every_widget_key(), "female"));
    // The split below covers f1 and f3 at 500 each, so 1000 and 2. The ended subscription of f2 is
    // left out, and so are the men's.
    EXPECT_EQ(ids(women["debts"]), Ids{"f1"});
    EXPECT_EQ(women["packagesSplit"],
              (Json::array({{{"key", "custom"}, {"label", "Custom subscription"}, {"amount", 1000}, {"count", 2}}})));
}

// Members are inserted out of order and share end dates in pairs, so insertion order could not
// pass for sorting. The coming ends run soonest first and the past ones latest first; in both,
// equal dates fall back to ascending id.
TEST_F(DashboardTest, ExpiringListsRunByEndDateThenId) {
    club_member("m-b", add_days(today, 1));
    club_member("m-a", add_days(today, 1));
    club_member("m-c", today);
    club_member("m-d", add_days(today, 7));
    club_member("m-e", add_days(today, 8));
    club_member("x-b", add_days(today, -1));
    club_member("x-a", add_days(today, -1));
    club_member("x-c", add_days(today, -3));
    club_member("x-d", add_days(today, -4));

    const Json data = dashboard();
    EXPECT_EQ(ids(data["expiring"]), (std::vector<std::string>{"m-c", "m-a", "m-b", "m-d"}));
    // Three days back is still recent, so x-c is the last one listed and x-d, four days back, is
    // out.
    EXPECT_EQ(ids(data["recentlyExpired"]), (std::vector<std::string>{"x-a", "x-b", "x-c"}));
    const Json& first = data["expiring"][0];
    // Compares the whole object, so an added, missing or renamed key fails too. Values that are
    // absent arrive as null and not as missing keys.
    EXPECT_EQ(first, (Json{{"id", "m-c"},
                           {"name", "Member m-c"},
                           {"phone", "01000000000"},
                           {"photo", nullptr},
                           {"endDate", today},
                           {"remaining", 0},
                           {"lastVisit", nullptr},
                           {"extra", nullptr}}));
}

// A member's row holds a photo of tens of kilobytes: the lists and the leaderboard carry none,
// and the page asks for each picture on its own, so the reply stays small however many are listed.
TEST_F(DashboardTest, ListedMembersComeWithoutTheirPhotos) {
    // The two members are given a near end date, a debt, a birthday and one session left, so that
    // all seven lists have somebody in them. The one who never came is there for the at-risk list,
    // the other for the check-ins and the leaderboard.
    for (const std::string id : {"p-seen", "p-never"}) {
        club_member(id, add_days(today, 1));
        set_member(id, "photo", std::string("data:image/jpeg;base64,") + std::string(40'000, 'A'));
        set_member(id, "remaining_amount", 50);
        set_member(id, "birth_date", "1990-" + today.substr(5, 5));
        set_member(id, "sessions_total", 10);
        set_member(id, "sessions_used", 9);
    }
    visit("p-seen", bounds.now - 60'000, manager_id);

    const Json data = dashboard();
    for (const char* list : {"expiring", "atRisk", "debts", "birthdays", "recentCheckins", "lowSessions",
                             "leaderboard"}) {
        SCOPED_TRACE(list);
        // Without this the loop over an empty list would pass without looking at a single photo.
        ASSERT_FALSE(data[list].empty());
        for (const Json& item : data[list]) EXPECT_TRUE(item["photo"].is_null());
    }
    // A single photo has more than 40,000 characters, so even one slipping into the reply under
    // any key breaks this limit.
    EXPECT_LT(data.dump().size(), 40'000u);
}

// Absence is measured in hours back from the present, not in calendar days: with a limit of 1, a
// visit 25 hours ago is too old and one 23 hours ago is not. Longer absences come first, after
// those without any visit.
TEST_F(DashboardTest, AtRiskListsTheNeverSeenFirstAndCountsFromThisInstant) {
    club_member("never", add_days(today, 10));
    club_member("away-25h", add_days(today, 10));
    club_member("away-23h", add_days(today, 10));
    club_member("away-50h", add_days(today, 10));
    club_member("ended", add_days(today, -1));  // not running: never at risk
    visit("away-25h", bounds.now - 25 * 3'600'000, manager_id);
    visit("away-23h", bounds.now - 23 * 3'600'000, manager_id);
    visit("away-50h", bounds.now - 50 * 3'600'000, manager_id);

    struct Case {
        const char* days;
        std::vector<std::string> at_risk;
    };
    const Case cases[] = {
        {"0", {"never", "away-50h", "away-25h"}},  // below 2 counts as 1
        {"-3", {"never", "away-50h", "away-25h"}},
        {"1", {"never", "away-50h", "away-25h"}},
        {"2", {"never", "away-50h"}},
        {"3", {"never"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        setting("at_risk_days", c.days);
        const Json data = dashboard();
        EXPECT_EQ(ids(data["atRisk"]), c.at_risk);
    }
    // Restores the limit that lists all three, so index 1 is away-50h, right behind the member
    // without a visit. The time must be that of the seeded visit to the millisecond.
    setting("at_risk_days", "1");
    EXPECT_EQ(dashboard()["atRisk"][1]["lastVisit"], bounds.now - 50 * 3'600'000);
}

// For somebody without a visit the absence is counted from the joining time, so a new member is
// not reported on the first day.
TEST_F(DashboardTest, AMemberWhoNeverCameIsAtRiskOnlyOnceJoinedLongerAgoThanTheAbsence) {
    setting("at_risk_days", "10");
    struct Case {
        const char* id;
        std::int64_t joined_ago;
        bool at_risk;
    };
    // The middle case joined 9 days, 23 hours and 59 minutes ago. The minute to spare keeps it
    // under the ten-day limit although the command reads the clock after the fixture did.
    const Case cases[] = {{"joined-yesterday", ms_per_day, false},
                          {"joined-10-days-ago", 10 * ms_per_day - 60'000, false},
                          {"joined-11-days-ago", 11 * ms_per_day, true}};
    for (const Case& c : cases) {
        club_member(c.id, add_days(today, 20));
        set_member(c.id, "created_at", bounds.now - c.joined_ago);
    }
    // The result is read once and searched for each case, so the order of the list plays no part
    // here.
    const std::vector<std::string> listed = ids(dashboard()["atRisk"]);
    for (const Case& c : cases) {
        EXPECT_EQ(std::find(listed.begin(), listed.end(), c.id) != listed.end(), c.at_risk) << c.id;
    }
}

// Sorting is by sessions left, fewest first, and a pack used beyond its size goes below zero.
TEST_F(DashboardTest, LowSessionsListsUsedUpPacksFirstAndNeverPacksWithoutACount) {
    struct Member {
        const char* id;
        std::int64_t total, used;
        std::int64_t ends_in_days;
    };
    // Sessions left are -1 for over-used, 0 for used-up, 2 for two-left and 3 for three-left.
    // no-count also comes to 0, but a total of 0 means the subscription has no sessions to count,
    // so it is not listed. ended is out because its subscription is over.
    const Member members[] = {
        {"no-count", 0, 0, 10},    {"two-left", 10, 8, 10}, {"used-up", 10, 10, 10},
        {"three-left", 10, 7, 10}, {"over-used", 8, 9, 10}, {"ended", 10, 10, -1},
    };
    for (const Member& m : members) {
        club_member(m.id, add_days(today, m.ends_in_days));
        set_member(m.id, "sessions_total", m.total);
        set_member(m.id, "sessions_used", m.used);
    }
    EXPECT_EQ(ids(dashboard()["lowSessions"]), (std::vector<std::string>{"over-used", "used-up", "two-left"}));

    // No setting was made above, where 2 left was listed and 3 was not. Raising the limit to 3
    // lets three-left in and shows that the limit itself is included.
    setting("low_sessions_alert", "3");
    EXPECT_EQ(ids(dashboard()["lowSessions"]).size(), 4u);
}

// The expected set is worked out from the date of the run, so the test holds on any ordinary day,
// including 1 January and 29 February in a leap year.
TEST_F(DashboardTest, BirthdaysMatchTodaysMonthAndDayOfAWellFormedDate) {
    const std::string month_day = today.substr(5);
    struct Member {
        const char* id;
        std::optional<std::string> birth_date;
        bool listed;
    };
    // The malformed date contains today's month and day, but at the front, so a search anywhere in
    // the text would wrongly find it. The unset one is stored as NULL, the empty one as text of
    // length zero.
    const Member members[] = {
        {"born-today", "1990-" + month_day, true},
        {"unset", std::nullopt, false},
        {"empty", "", false},
        {"malformed", month_day + "-1990", false},
        {"leap-day", "2000-02-29", month_day == "02-29"},
        {"other-day", "1990-" + (month_day == "01-01" ? std::string("01-02") : std::string("01-01")), false},
    };
    std::set<std::string> expected;
    for (const Member& m : members) {
        club_member(m.id, "2019-01-01");  // a birthday is wished whatever the subscription
        set_member(m.id, "birth_date", m.birth_date);
        if (m.listed) expected.insert(m.id);
    }
    // Compared as sets, because the order of the birthdays is not part of what is tested.
    const std::vector<std::string> listed = ids(dashboard()["birthdays"]);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
}

TEST_F(DashboardTest, RecentCheckinsListEachVisitNewestFirst) {
    club_member("m1", today);
    club_member("m2", today);
    // Fourteen visits a minute apart, with every third one by m2, beginning with the first. Visit
    // 13 is m1's and visit 12 is m2's, so the newest two belong to different members.
    for (int i = 0; i < 14; ++i) visit(i % 3 == 0 ? "m2" : "m1", early_on(0) + i * 60'000, manager_id);
    const Json list = dashboard()["recentCheckins"];
    // The list stops at 12 rows and drops the oldest two, visits 0 and 1, so the last row is visit
    // 2. Two members fill 12 rows because a row stands for a visit, with lastVisit holding that
    // visit's own time.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[0]["id"], "m1");
    EXPECT_EQ(list[0]["lastVisit"], early_on(0) + 13 * 60'000);
    EXPECT_EQ(list[1]["id"], "m2");
    EXPECT_EQ(list[11]["lastVisit"], early_on(0) + 2 * 60'000);
}

// Visits of members outside the scope are passed over however many of them came after the
// last visit in scope.
TEST_F(DashboardTest, RecentCheckinsOfAScopedDeskSkipOtherMembersVisits) {
    club_member("f1", today, "female");
    club_member("m1", today, "male");
    club_member("m2", today, "male");
    visit("f1", early_on(1), manager_id);
    // One recursive statement writes 6000 visits a millisecond apart, all later than the woman's
    // visit of yesterday. A query that took the newest rows first and filtered by scope afterwards
    // would return an empty list.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
        " INSERT INTO attendance_logs (member_id, timestamp, method, user_id)"
        " SELECT CASE WHEN i % 2 = 0 THEN 'm1' ELSE 'm2' END, ?1 + i, 'barcode', NULL FROM n",
        early_on(0));
    const std::string women_desk =
        sign_in_with_keys(app, admin, {"dashboard:view", "widget:list_recent_checkins"}, "female");
    const Json list = dashboard(women_desk)["recentCheckins"];
    ASSERT_EQ(ids(list), std::vector<std::string>{"f1"});
    EXPECT_EQ(list[0]["lastVisit"], early_on(1));

    // Leaves the first 100 of the men's visits, so the same answer is also checked with a short
    // stretch to pass over. The newest left is at early_on(0) + 100, which is what an unscoped
    // reader must see on top.
    exec("DELETE FROM attendance_logs WHERE member_id <> 'f1' AND timestamp > ?1", early_on(0) + 100);
    EXPECT_EQ(ids(dashboard(women_desk)["recentCheckins"]), std::vector<std::string>{"f1"});
    const Json whole = dashboard()["recentCheckins"];
    ASSERT_EQ(whole.size(), 12u);
    EXPECT_EQ(whole[0]["lastVisit"], early_on(0) + 100);
}

// The label is chosen when the dashboard is read, so the same rows give an English or an Arabic
// one. A package that still exists keeps its stored name in either language.
TEST_F(DashboardTest, PackagesSplitNamesADeletedPackageAsCustomInBothLanguages) {
    exec("INSERT INTO packages (id, name, price, duration_days, created_at) VALUES ('pkg-gold', 'Gold', 900, 30, 0)");
    for (const char* id : {"g1", "g2", "gone1", "own1", "own2", "own3"}) club_member(id, add_days(today, 5));
    club_member("g-ended", add_days(today, -1));
    // g-ended has the gold package too, but the subscription ended yesterday; counting it would
    // make the gold row 3 instead of 2.
    for (const char* id : {"g1", "g2", "g-ended"}) set_member(id, "package_id", std::string("pkg-gold"));
    set_member("gone1", "package_id", std::string("pkg-deleted"));
    set_member("g1", "subscription_price", 900);

    const Json english = dashboard()["packagesSplit"];
    // Gold is 900 for g1 plus the default 500 for g2, so the amount comes from what the members
    // pay, not from the package's price. The deleted package keeps its own key and row and just
    // borrows the label, so it is not added to the three members without a package.
    EXPECT_EQ(english, (Json::array({
                           {{"key", "custom"}, {"label", "Custom subscription"}, {"amount", 1500}, {"count", 3}},
                           {{"key", "pkg-gold"}, {"label", "Gold"}, {"amount", 1400}, {"count", 2}},
                           {{"key", "pkg-deleted"}, {"label", "Custom subscription"}, {"amount", 500}, {"count", 1}},
                       })));
    const Json arabic = in_arabic([&] { return dashboard()["packagesSplit"]; });
    EXPECT_EQ(arabic[0]["label"], "اشتراك مخصص");
    EXPECT_EQ(arabic[2]["label"], "اشتراك مخصص");
    EXPECT_EQ(arabic[1]["label"], "Gold");
}

TEST_F(DashboardTest, StoreListsCountCompletedSalesAndNameDeletedProductsFromTheirLines) {
    exec(
        "INSERT INTO products (id, name, price, stock_quantity, min_stock_alert, created_at) VALUES"
        " ('water', 'Water', 10, 0, 5, 0), ('bar', 'Protein bar', 30, 4, 5, 0), ('towel', 'Towel', 50, 20, 5, 0),"
        " ('old', 'Old stock', 5, 0, 5, 0)");
    // Without stock but not on sale, so it must stay off the low-stock list.
    exec("UPDATE products SET active = 0 WHERE id = 'old'");
    // The order's totals are 0 on purpose: the figures expected below can come only from the
    // lines.
    const auto order = [&](const std::string& id, const std::string& status, std::int64_t at) {
        exec(
            "INSERT INTO orders (id, total_amount, tax_amount, discount_amount, payment_status, created_at)"
            " VALUES (?1, 0, 0, 0, ?2, ?3)",
            id, status, at);
    };
    const auto line = [&](const std::string& order_id, const std::string& product, const std::string& name,
                          std::int64_t quantity, std::int64_t price) {
        exec(
            "INSERT INTO order_items (order_id, product_id, quantity, unit_price, product_name) VALUES (?1, ?2, ?3, "
            "?4, ?5)",
            order_id, product, quantity, price, name);
    };
    // early_on(0) lies in the current month even on the 1st, so the completed orders count on
    // whatever date the test runs.
    order("o1", "completed", early_on(0));
    line("o1", "water", "Water", 3, 10);
    line("o1", "shaker", "Shaker", 2, 120);  // sold, then deleted
    order("o2", "refunded", early_on(0));
    line("o2", "water", "Water", 50, 10);
    // One millisecond before the month starts. Its 40 bars would lead the list if the limit were
    // loose.
    order("o3", "completed", bounds.month_start - 1);  // last month
    line("o3", "bar", "Protein bar", 40, 30);
    order("o4", "completed", early_on(0));
    line("o4", "water", "Water", 1, 12);

    const Json data = dashboard();
    // Water is 3 * 10 + 1 * 12 = 42 for 4 pieces, each line at its own price; the 50 refunded
    // pieces are left out. It stands above the shaker's 240 because the order goes by quantity
    // sold, not by money.
    EXPECT_EQ(data["topProducts"], (Json::array({
                                       {{"key", "water"}, {"label", "Water"}, {"amount", 42}, {"count", 4}},
                                       {{"key", "shaker"}, {"label", "Shaker"}, {"amount", 240}, {"count", 2}},
                                   })));
    // Here amount is the stock left and count the alert level. Water has 0 of 5 and the bar 4 of
    // 5; the towel's 20 is above its level.
    EXPECT_EQ(data["lowStock"], (Json::array({
                                    {{"key", "water"}, {"label", "Water"}, {"amount", 0}, {"count", 5}},
                                    {{"key", "bar"}, {"label", "Protein bar"}, {"amount", 4}, {"count", 5}},
                                })));
}

// A figure whose statement fails fails the dashboard, which keeps its last data on screen,
// instead of showing 0 as if nothing were there.
TEST_F(DashboardTest, ADatabaseFailureIsTheDashboardsErrorText) {
    const std::string members_only = sign_in_with_keys(app, admin, {"dashboard:view", "widget:kpi_members"});
    // Dropped in the reverse order of the blocks that read them, so each is the first failure.
    for (const char* table : {"subscription_freezes", "expenses", "payments", "subscriptions"}) {
        // The drops add up: after the second one both expenses and subscription_freezes are
        // missing, and the error must name expenses, the one read earlier. Changing the order in
        // which the blocks are read means changing this list.
        exec(std::string("DROP TABLE ") + table);
        EXPECT_EQ(app.error("get_dashboard", {{"token", admin}, {"tzOffset", tz}}),
                  std::string("no such table: ") + table);
    }
    // By now four tables are gone, yet this role's error is about the freezes behind frozenNow.
    // The missing sales and money tables do not come up because their blocks are not read for a
    // role that cannot see them.
    EXPECT_EQ(app.error("get_dashboard", {{"token", members_only}, {"tzOffset", tz}}),
              "no such table: subscription_freezes");
}

}  // namespace
}  // namespace zarvo::testing
