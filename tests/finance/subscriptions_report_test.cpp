// The subscriptions report of the reports screen: the period's sales with their sums and
// packages, and the members' standing as of today, narrowed by a gender scope.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>

#include "finance/subscriptions_report.hpp"
#include "members/members.hpp"
#include "system/text.hpp"

#include "finance/cash_report_fixture.hpp"
#include "support/scoped_state.hpp"

namespace zarvo::testing {
namespace {

class SubscriptionsReportTest : public CashFixture {
protected:
    const std::int64_t day = utc("2025-03-10");
    const std::string today = date_from_ms(now_ms(), 0);

    struct Sale {
        const char* id;
        const char* member_id;
        std::optional<std::string> package_id;
        std::int64_t base_price, discount, total, paid;
        const char* kind;
        std::int64_t minute;  // after the fixture's day
    };

    void sell(const Sale& sale) {
        exec("INSERT INTO subscriptions (id, member_id, package_id, start_date, end_date, base_price, discount, total,"
             " paid, kind, user_id, created_at) VALUES (?1, ?2, ?3, '2025-03-10', '2025-04-09', ?4, ?5, ?6, ?7, ?8,"
             " ?9, ?10)",
             sale.id, sale.member_id, sale.package_id, sale.base_price, sale.discount, sale.total, sale.paid,
             sale.kind, manager_id, day + sale.minute * ms_per_minute);
    }

    void package(const std::string& id, const std::string& name) {
        exec("INSERT INTO packages (id, name, price, duration_days, created_at) VALUES (?1, ?2, 500, 30, 0)", id,
             name);
    }

    // A member whose subscription ends `end_in_days` after today and who owes `owes`.
    void standing_member(const std::string& id, const std::string& gender, std::int64_t end_in_days,
                         std::int64_t owes) {
        member(id, gender);
        exec("UPDATE members SET subscription_end_date = ?2, remaining_amount = ?3 WHERE id = ?1", id,
             add_days(today, end_in_days), owes);
    }

    Json subscriptions(std::int64_t from, std::int64_t to, const std::string& token = "") {
        return app.ok("get_subscriptions_report", report_args(from, to, 0, token));
    }

    static std::vector<std::string> ids(const Json& rows) {
        std::vector<std::string> out;
        for (const Json& row : rows) out.push_back(row["id"]);
        return out;
    }
};

TEST_F(SubscriptionsReportTest, SumsCountsAndPackagesOfThePeriod) {
    member("m1");
    member("m2");
    package("gold", "Gold");
    package("silver", "Silver");
    for (const Sale& sale : std::vector<Sale>{
             {"s1", "m1", "gold", 1000, 100, 900, 900, "new", 1},
             {"s2", "m2", "gold", 1000, 0, 1000, 400, "renewal", 2},
             {"s3", "m1", std::nullopt, 300, 0, 300, 300, "new", 3},
             {"s4", "m2", "silver", 500, 50, 450, 450, "Renewal", 4},  // kinds compare exactly
             {"s5", "m1", "gone", 700, 0, 700, 0, "renewal", 5},       // its package was deleted
             {"s6", "m1", std::nullopt, 200, 0, 200, 200, "new", 6},
             {"early", "m1", "gold", 1, 0, 1, 0, "new", -1},  // before the period
         }) {
        sell(sale);
    }
    exec("UPDATE packages SET name = 'Gold plus' WHERE id = 'gold'");
    const Json result = subscriptions(day, day + ms_per_day);
    EXPECT_EQ(ids(result["rows"]), (std::vector<std::string>{"s6", "s5", "s4", "s3", "s2", "s1"}));
    EXPECT_EQ(result["countNew"], 4);
    EXPECT_EQ(result["countRenewal"], 2);
    EXPECT_EQ(result["gross"], 3700);
    EXPECT_EQ(result["discounts"], 150);
    EXPECT_EQ(result["total"], 3550);
    EXPECT_EQ(result["paid"], 2250);
    EXPECT_EQ(result["outstanding"], 1300);
    // Most subscriptions first; equal counts in key order.
    EXPECT_EQ(result["byPackage"], Json::parse(R"([
        {"key": "custom", "label": "Custom subscription", "amount": 500, "count": 2},
        {"key": "gold", "label": "Gold plus", "amount": 1900, "count": 2},
        {"key": "gone", "label": "Custom subscription", "amount": 700, "count": 1},
        {"key": "silver", "label": "Silver", "amount": 450, "count": 1}])"));

    const Json arabic = in_arabic([&] { return subscriptions(day, day + ms_per_day); });
    EXPECT_EQ(arabic["byPackage"][0]["label"], "اشتراك مخصص");
    EXPECT_EQ(arabic["byPackage"][2]["label"], "اشتراك مخصص");

    const Json empty = subscriptions(day, day);
    EXPECT_EQ(empty["rows"], Json::array());
    EXPECT_EQ(empty["byPackage"], Json::array());
    EXPECT_EQ(empty["total"], 0);
    EXPECT_EQ(empty["outstanding"], 0);
}

// The rows are written while the statement is read; each must read as the same row kept as
// a record (the member's timeline), absent columns included (a row without a card fee).
TEST_F(SubscriptionsReportTest, ARowReadsAsTheKeptSubscriptionRow) {
    member("m1", "female");
    package("gold", "Gold");
    sell({"full", "m1", "gold", 1000, 100, 900, 400, "renewal", 1});
    exec("PRAGMA foreign_keys = OFF");
    sell({"bare", "gone", std::nullopt, 300, 0, 300, 300, "new", 2});  // no member, no package
    exec("UPDATE subscriptions SET offer_id = 'o1', user_id = 'nobody' WHERE id = 'full'");
    exec("PRAGMA foreign_keys = ON");
    const Json rows = subscriptions(day, day + ms_per_day)["rows"];
    ASSERT_EQ(rows.size(), 2u);
    for (const Json& row : rows) {
        auto kept = query_subscription_rows(app.db(), std::string(subscription_row_select) + " WHERE s.id = ?1",
                                            row["id"].get<std::string>());
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(row, to_json(kept->front()));
    }
    EXPECT_EQ(rows[1]["memberPhone"], "01000000000");
    EXPECT_EQ(rows[1]["packageDays"], 30);
    EXPECT_EQ(rows[0]["memberName"], nullptr);
    EXPECT_EQ(rows[1]["userName"], nullptr);
}

// Each member sits beside a 48 KB photo, so the rows' member columns must come from the small
// index of names, genders and phones, never the members' own rows, scoped or not.
TEST_F(SubscriptionsReportTest, TheRowsReadTheirMemberColumnsFromTheMembersCardIndex) {
    member("m1");
    member("m2", "female");
    // The planner takes the index over the primary key once its statistics say an id names
    // one member, as each start-up refreshes them.
    exec("ANALYZE idx_members_card");
    const SubscriptionsReportStatements& statements = subscriptions_report_statements();
    for (const std::string scope : {"", " AND m.gender = 'female'"}) {
        std::string plan;
        {
            std::lock_guard<std::mutex> lock(app.state().db_lock);
            Statement explain = app.db().prepare("EXPLAIN QUERY PLAN " + statements.rows_head + scope +
                                                 statements.rows_order);
            explain.bind_all(std::int64_t{0}, std::int64_t{1});
            while (explain.step()) plan += explain.text(3) + "\n";
        }
        EXPECT_NE(plan.find(" m USING COVERING INDEX idx_members_card"), std::string::npos) << plan;
    }
}

// A file made while members had the index of names alone gets the card index at start-up,
// which covers the names too.
TEST(MembersCardIndex, AnOlderFileGetsItAtStartUp) {
    TempDir folder;
    const auto path = folder.path() / "zarvo.db";
    {
        TestApp first(path);
        std::lock_guard<std::mutex> lock(first.state().db_lock);
        first.db().exec("DROP INDEX idx_members_card");
        first.db().exec("CREATE INDEX idx_members_name ON members(id, full_name)");
    }
    TestApp reopened(path);
    std::lock_guard<std::mutex> lock(reopened.state().db_lock);
    const auto count = [&](const char* name) {
        return query_i64(reopened.db(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?1",
                         std::string(name));
    };
    EXPECT_EQ(count("idx_members_card"), 1);
    EXPECT_EQ(count("idx_members_name"), 0);
}

TEST_F(SubscriptionsReportTest, OverpaidRowsOffsetUnpaidOnesAndOutstandingStopsAtZero) {
    member("m1");
    sell({"over", "m1", std::nullopt, 1000, 0, 1000, 1500, "new", 1});
    sell({"under", "m1", std::nullopt, 300, 0, 300, 0, "new", 2});
    EXPECT_EQ(subscriptions(day, day + ms_per_day)["outstanding"], 0);
    sell({"more", "m1", std::nullopt, 400, 0, 400, 0, "new", 3});
    EXPECT_EQ(subscriptions(day, day + ms_per_day)["outstanding"], 200);
}

// The desk bills a wanted card with the new subscription: its fee is in what the member owes
// but not in the package's price. It counts on both sides of the discount, so the value before
// the discount is never below the value after it, and an unpaid fee still counts as outstanding.
TEST_F(SubscriptionsReportTest, ACardFeeCountsBeforeAndAfterTheDiscount) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '100')");
    Json carded = member_record("1700000000001", "With Card");
    carded["subscriptionPrice"] = 1000;
    carded["discountAmount"] = 150;
    carded["qrCardFee"] = 1;
    carded["paidAmount"] = 600;
    carded["remainingAmount"] = 350;  // 1,000 − 150 + the 100 fee = 950 owed
    add_member(carded);
    add_member(member_record("1700000000002", "No Card"));  // 500, paid in full
    member("m-free");
    sell({"free", "m-free", std::nullopt, 300, 400, 0, 0, "renewal", 0});  // a discount above the price

    const Json result = subscriptions(day, now_ms() + ms_per_day);
    EXPECT_EQ(result["gross"], 1900);
    EXPECT_EQ(result["discounts"], 550);
    EXPECT_EQ(result["total"], 1450);
    EXPECT_EQ(result["paid"], 1100);
    EXPECT_EQ(result["outstanding"], 350);
    std::map<std::string, std::int64_t> prices;
    for (const Json& row : result["rows"]) prices[row["memberName"]] = row["basePrice"];
    EXPECT_EQ(prices, (std::map<std::string, std::int64_t>{{"With Card", 1100}, {"No Card", 500}, {"Member m-free", 300}}));
}

TEST_F(SubscriptionsReportTest, ASumBeyondTheIntegerRangeFailsTheReport) {
    member("m1");
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 10;
    sell({"a", "m1", std::nullopt, 0, 0, huge, 0, "new", 1});
    sell({"b", "m1", std::nullopt, 0, 0, huge, 0, "new", 2});
    EXPECT_EQ(app.error("get_subscriptions_report", report_args(day, day + ms_per_day)), "Invalid amount");
}

// A scoped user sees one gender's subscriptions and members; the sale of a member who is
// gone has no gender, so only an unscoped user sees it.
TEST_F(SubscriptionsReportTest, AGenderScopeNarrowsRowsAndMemberFigures) {
    standing_member("man", "male", 5, 100);
    standing_member("man-ended", "male", -1, 0);
    standing_member("woman", "female", 0, 250);
    standing_member("woman-ended", "female", -400, 40);
    standing_member("woman-clear", "female", 30, -60);  // paid ahead: owes nothing
    sell({"his", "man", std::nullopt, 500, 0, 500, 500, "new", 1});
    sell({"hers", "woman", std::nullopt, 600, 0, 600, 100, "new", 2});
    exec("PRAGMA foreign_keys = OFF");
    sell({"orphan", "gone", std::nullopt, 700, 0, 700, 700, "new", 3});
    exec("PRAGMA foreign_keys = ON");

    struct Case {
        const char* scope;
        std::vector<std::string> rows;
        std::int64_t total, outstanding, active, expired, debts, debtors;
    };
    const Case cases[] = {
        {"all", {"orphan", "hers", "his"}, 1800, 500, 3, 2, 390, 3},
        {"female", {"hers"}, 600, 500, 2, 1, 290, 2},
        {"male", {"his"}, 500, 0, 1, 1, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        const Json result =
            subscriptions(day, day + ms_per_day, sign_in_with_keys(app, admin, {"reports:view"}, c.scope));
        EXPECT_EQ(ids(result["rows"]), c.rows);
        EXPECT_EQ(result["total"], c.total);
        EXPECT_EQ(result["outstanding"], c.outstanding);
        EXPECT_EQ(result["activeMembers"], c.active);
        EXPECT_EQ(result["expiredMembers"], c.expired);
        EXPECT_EQ(result["totalDebts"], c.debts);
        EXPECT_EQ(result["debtors"], c.debtors);
    }
    // Active and expired together are every visible member, whatever the period.
    const Json women = app.ok("get_subscriptions_report",
                              report_args(0, 1, 0, sign_in_with_keys(app, admin, {"reports:view"}, "female")));
    EXPECT_EQ(women["activeMembers"].get<int>() + women["expiredMembers"].get<int>(), 3);
    EXPECT_TRUE(subscriptions(day, day + ms_per_day)["rows"][0]["memberName"].is_null());
}

TEST_F(SubscriptionsReportTest, RefusalsAndArgumentErrors) {
    for (const auto& keys : {std::vector<std::string>{}, std::vector<std::string>{"attendance:view"},
                             std::vector<std::string>{"dashboard:view", "widget:packages_split"}}) {
        const std::string token = sign_in_with_keys(app, admin, keys);
        EXPECT_EQ(app.error("get_subscriptions_report", report_args(day, day + ms_per_day, 0, token)),
                  "PERMISSION_DENIED:reports:view");
    }
    EXPECT_EQ(app.error("get_subscriptions_report", report_args(day, day + ms_per_day, 1441)),
              "Invalid time-zone offset");
    EXPECT_EQ(app.error("get_subscriptions_report", report_args(day, 253'402'300'800'000)), "Invalid period");
    Json missing = report_args(day, day + ms_per_day);
    missing.erase("to");
    EXPECT_FALSE(app.call("get_subscriptions_report", missing).ok);
}

// The members' standing fails the report with the database's text instead of reading as 0.
TEST_F(SubscriptionsReportTest, ADatabaseErrorInTheMemberFiguresFailsTheReport) {
    exec("DROP INDEX idx_members_list");
    exec("DROP INDEX idx_members_ending");
    exec("DROP INDEX idx_members_family");
    exec("ALTER TABLE members DROP COLUMN remaining_amount");
    const std::string error = app.error("get_subscriptions_report", report_args(day, day + ms_per_day));
    EXPECT_NE(error.find("remaining_amount"), std::string::npos) << error;
}

}  // namespace
}  // namespace zarvo::testing
