// The sales screen's and the sales tab's figures for a whole period, however many orders it holds.
#include <gtest/gtest.h>

#include <map>

#include "store/store_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

// Asks the app for a period's sales figures and checks them against sums taken straight from the
// orders and order_items tables, or against totals worked by hand. Orders get in two ways:
// inserted with a chosen instant, so that period edges and day changes can be hit exactly, or sold
// through checkout when every reader must agree on one real sale. Instants are UTC milliseconds, a
// period includes its start and excludes its end, and the offset matters just for naming the days.
// Inserted orders and their lines are separate writes, so a test that compares both must keep
// their amounts in step.
class SalesFiguresTest : public StoreFixture {
protected:
    // 2026-01-01 00:00 at UTC+2, and forty days on.
    static constexpr std::int64_t from = 1'767'218'400'000;
    // The end is exclusive. Orders ten minutes apart stay inside the period up to number 5,759;
    // number 5,760 would fall exactly on the end.
    static constexpr std::int64_t to = from + 40 * ms_per_day;
    static constexpr std::int64_t cairo = 120;

    // An empty token stands for the manager's. The offset is fixed here, so a test that needs
    // another one calls the command itself.
    Json figures(std::int64_t period_from = from, std::int64_t period_to = to, const std::string& token = "") {
        return app.ok("get_sales_figures", {{"token", token.empty() ? admin : token},
                                            {"from", period_from},
                                            {"to", period_to},
                                            {"tzOffset", cairo}});
    }

    // A busy stretch written straight into the tables: every tenth minute a sale of one to three
    // waters, every other one with a taxed shake, every seventh with a discount, every eleventh
    // refunded, to men, women and walk-ins.
    void fill_busy_period(int orders) {
        add_product("WATER", "Water", 50, 0, {{"costPrice", 30}});
        add_product("SHAKE", "Shake", 120, 0, {{"costPrice", 70}, {"taxApplicable", 1}});
        add_simple_member("M1");
        add_simple_member("F1", "female");
        // Worked for order 14: 14 % 3 = 2 gives three waters (150) and the even number adds a
        // shake (120), so the subtotal is 270, tax 16, discount 25, total 261 and cost 90 + 70 =
        // 160. The member CASE has no ELSE, so a remainder of 2 leaves a NULL member, the walk-in.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1), "
             "o AS (SELECT i, 50 * (i % 3 + 1) + CASE WHEN i % 2 = 0 THEN 120 ELSE 0 END AS subtotal, "
             "CASE WHEN i % 2 = 0 THEN 16 ELSE 0 END AS tax, CASE WHEN i % 7 = 0 THEN 25 ELSE 0 END AS discount, "
             "30 * (i % 3 + 1) + CASE WHEN i % 2 = 0 THEN 70 ELSE 0 END AS cost FROM n) "
             "INSERT INTO orders (id, member_id, subtotal, tax_amount, discount_amount, total_amount, cost_total, "
             "payment_status, created_at) "
             "SELECT 'ORD-' || i, CASE i % 3 WHEN 0 THEN 'F1' WHEN 1 THEN 'M1' END, subtotal, tax, discount, "
             "subtotal + tax - discount, cost, CASE WHEN i % 11 = 0 THEN 'refunded' ELSE 'completed' END, "
             "?2 + i * 600000 FROM o",
             orders, from);
        // substr(id, 5) drops the four characters of 'ORD-' and gives back the order's number, so
        // the quantity repeats the i % 3 + 1 used for the subtotal. This must run before the two
        // outside orders are added: their ids would cast to 0 and they would gain lines here too.
        exec("INSERT INTO order_items (order_id, product_id, quantity, unit_price, unit_cost, product_name) "
             "SELECT id, 'WATER', CAST(substr(id, 5) AS INTEGER) % 3 + 1, 50, 30, 'Water' FROM orders");
        // The price 120 and cost 70 repeat what the order rows added for a shake. If the two drift
        // apart, the products' profit no longer matches the orders' profit.
        exec("INSERT INTO order_items (order_id, product_id, quantity, unit_price, unit_cost, product_name) "
             "SELECT id, 'SHAKE', 1, 120, 70, 'Shake' FROM orders WHERE CAST(substr(id, 5) AS INTEGER) % 2 = 0");
        // Just outside the period on either side.
        insert_order("BEFORE", from - 1);
        // Nine waters make a wrong bound show in the items and the cost, not just in the number of
        // orders.
        insert_line("BEFORE", "WATER", 9, 50, 30);
        insert_order("AT-END", to);
        insert_line("AT-END", "WATER", 9, 50, 30);
    }
};

TEST_F(SalesFiguresTest, APeriodOfMoreThanTheListedOrdersCountsEveryOneOfThem) {
    // 5,300 is more than the order list returns and still fits the period: 53,000 minutes are just
    // under 37 days.
    fill_busy_period(5'300);
    const Json listed = app.ok("get_orders", {{"token", admin}, {"from", from}, {"to", to}});
    // Shows that the list stops at 5,000 for this period, so figures summed from that list would
    // fall 300 orders short.
    ASSERT_EQ(listed.size(), 5'000u);

    const Json r = figures();
    const std::string completed = " FROM orders WHERE payment_status = 'completed' AND created_at >= " +
                                  std::to_string(from) + " AND created_at < " + std::to_string(to);
    // Sums over lines need their own join. An order with a shake has two lines, so summing
    // total_amount over this join would count that order twice.
    const std::string completed_lines =
        " FROM order_items oi JOIN orders o ON o.id = oi.order_id WHERE o.payment_status = 'completed' "
        "AND o.created_at >= " + std::to_string(from) + " AND o.created_at < " + std::to_string(to);
    EXPECT_EQ(r["orders"], 5'300);
    EXPECT_EQ(r["invoices"], count("SELECT COUNT(*)" + completed));
    // Every eleventh order is refunded: 5,300 / 11 is 481 in whole numbers, which leaves 4,819
    // invoices. The order count above still includes the refunded ones.
    EXPECT_EQ(r["invoices"], 5'300 - 5'300 / 11);
    EXPECT_EQ(r["refunded"], 5'300 / 11);
    EXPECT_EQ(r["refundedAmount"],
              count("SELECT SUM(total_amount) FROM orders WHERE payment_status = 'refunded' AND id LIKE 'ORD-%'"));
    EXPECT_EQ(r["totalSales"], count("SELECT SUM(total_amount)" + completed));
    EXPECT_EQ(r["tax"], count("SELECT SUM(tax_amount)" + completed));
    EXPECT_EQ(r["discount"], count("SELECT SUM(discount_amount)" + completed));
    EXPECT_EQ(r["items"], count("SELECT SUM(oi.quantity)" + completed_lines));
    EXPECT_EQ(r["cost"], count("SELECT SUM(oi.quantity * oi.unit_cost)" + completed_lines));
    // Before tax: what the till took, less the tax, less what the goods cost.
    EXPECT_EQ(r["profit"], count("SELECT SUM(total_amount - tax_amount - cost_total)" + completed));
    // Adding half the divisor before a whole-number division rounds halves up; doubling both sides
    // keeps that half a whole number when the invoice count is odd.
    EXPECT_EQ(r["average"], (r["totalSales"].get<std::int64_t>() * 2 + r["invoices"].get<std::int64_t>()) /
                                (r["invoices"].get<std::int64_t>() * 2));

    // The chart's days, each a local date at the caller's offset, add up to the takings.
    std::map<std::string, std::int64_t> days;
    {
        // The lock covers just this block. sign_in_with_keys further down takes the same mutex,
        // which a thread must not lock twice. The statement is declared after the lock and so is
        // gone before it is released.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement rows = app.db().prepare("SELECT created_at, total_amount" + completed);
        while (rows.step()) days[date_from_ms(rows.int64(0), cairo)] += rows.int64(1);
    }
    // Equal sizes are required first, because the loop below steps through the map without
    // checking for its end.
    ASSERT_EQ(r["days"].size(), days.size());
    ASSERT_GT(days.size(), 30u);
    // The map sorts its keys as text, and for year-month-day dates that is calendar order, so the
    // loop also checks that the days arrive oldest first.
    auto day = days.begin();
    for (const Json& shown : r["days"]) {
        EXPECT_EQ(shown["date"], day->first);
        EXPECT_EQ(shown["amount"], day->second);
        ++day;
    }

    // The best sellers are the same goods, and with the discounts they add up to the profit.
    ASSERT_EQ(r["products"].size(), 2u);
    // Water leads by units sold: each order has one to three of them, while just every other order
    // has a single shake.
    EXPECT_EQ(r["products"][0]["productId"], "WATER");
    EXPECT_EQ(r["products"][0]["quantity"], count("SELECT SUM(oi.quantity)" + completed_lines + " AND product_id = 'WATER'"));
    EXPECT_EQ(r["products"][1]["sales"], count("SELECT SUM(oi.quantity * oi.unit_price)" + completed_lines +
                                             " AND product_id = 'SHAKE'"));
    std::int64_t products_profit = 0;
    for (const Json& product : r["products"]) products_profit += product["profit"].get<std::int64_t>();
    // A line's profit is price less cost and knows nothing of the discount, which is kept on the
    // order. For order 14 the lines give 60 + 50 = 110, less 25 is 85, the same as 261 - 16 - 160.
    EXPECT_EQ(products_profit - r["discount"].get<std::int64_t>(), r["profit"]);

    // A desk limited to women's members reads the same store: the figures name nobody.
    EXPECT_EQ(figures(from, to, sign_in_with_keys(app, admin, {"sales:view"}, "female")), r);
    // Either key opens the figures by itself, and the whole answer is compared, so a gender scope
    // that hid even one order would show.
    EXPECT_EQ(figures(from, to, sign_in_with_keys(app, admin, {"reports:view"}, "male")), r);
}

TEST_F(SalesFiguresTest, OneSaleHasOneProfitOnEveryReader) {
    set_setting("tax_percent", "5");
    add_product("BAND", "Band", 20, 10, {{"costPrice", 12}});
    add_product("BOTTLE", "Bottle", 45, 10, {{"costPrice", 21}});
    add_product("WHEY", "Whey", 120, 10, {{"costPrice", 60}, {"taxApplicable", 1}});
    // Goods come to 20 + 45 + 120 = 185. Only the whey is taxed, 5% of 120 = 6, so the total is
    // 191, and the cost is 12 + 21 + 60 = 93.
    const Json sale = sell({{"items", Json::array({line("BAND", 1), line("BOTTLE", 1), line("WHEY", 1)})}});
    ASSERT_EQ(sale["subtotal"], 185);
    ASSERT_EQ(sale["taxAmount"], 6);
    ASSERT_EQ(sale["totalAmount"], 191);
    ASSERT_EQ(sale["costTotal"], 93);

    // Reads the profit three ways: the sales total, the products' profits less the discount, and
    // the inventory report. The window is set around the current time on each call, because these
    // sales go through checkout instead of being inserted at a chosen instant.
    const auto profits = [&] {
        const std::int64_t now = now_ms();
        const Json sales = figures(now - ms_per_day, now + ms_per_day);
        const Json inventory =
            app.ok("get_inventory_report", {{"token", admin}, {"from", now - ms_per_day}, {"to", now + ms_per_day}});
        std::int64_t best_sellers = 0;
        for (const Json& product : sales["products"]) best_sellers += product["profit"].get<std::int64_t>();
        return std::vector<std::int64_t>{sales["profit"], best_sellers - sales["discount"].get<std::int64_t>(),
                                         inventory["totalProfit"]};
    };
    // 191 - 6 - 93 = 92, and by product 8 + 24 + 60 = 92.
    EXPECT_EQ(profits(), (std::vector<std::int64_t>{92, 92, 92}));

    // A second sale of the whey with 10 off: the discount is the store's loss on every reader.
    sell({{"items", Json::array({line("WHEY", 1)})}, {"discount", 10}});
    EXPECT_EQ(profits(), (std::vector<std::int64_t>{92 + 60 - 10, 92 + 60 - 10, 92 + 60 - 10}));
    const std::int64_t now = now_ms();
    EXPECT_EQ(app.ok("get_inventory_report", {{"token", admin}, {"from", now - ms_per_day}, {"to", now + ms_per_day}})
                  ["totalDiscount"],
              10);
}

TEST_F(SalesFiguresTest, EachProductIsSummedOnceUnderItsNewestName) {
    add_product("A", "Apple bar", 10, 0);
    add_product("B", "Bar", 10, 0);
    add_product("C", "Cola", 10, 0);
    insert_order("OLD", from + 1);
    insert_line("OLD", "A", 2, 10, 4, std::string("Apple bar (old name)"));
    // No name is stored on this line, yet the figures must still show the product as Cola.
    insert_line("OLD", "C", 1, 10, 4);
    insert_order("NEW", from + 2);
    insert_line("NEW", "B", 2, 10, 4);
    insert_line("NEW", "A", 1, 10, 4, std::string("Apple bar"));
    insert_order("GONE", from + 3, "refunded");
    insert_line("GONE", "C", 50, 10, 4);

    const Json r = figures();
    // One string checks the order, the grouping, the units and the profit together. Apple bar is 2
    // + 1 = 3 units across two stored names, at 10 - 4 = 6 profit each, so 18.
    std::string order;
    for (const Json& product : r["products"]) {
        order += product["name"].get<std::string>() + " " + std::to_string(product["quantity"].get<std::int64_t>()) +
                 " " + std::to_string(product["profit"].get<std::int64_t>()) + "; ";
    }
    // The refunded fifty colas sold nothing.
    EXPECT_EQ(order, "Apple bar 3 18; Bar 2 12; Cola 1 6; ");
}

TEST_F(SalesFiguresTest, EqualUnitsKeepTheNewestSaleFirst) {
    add_product("A", "A", 10, 0);
    add_product("B", "B", 10, 0);
    insert_order("OLD", from + 1);
    insert_line("OLD", "A", 1, 10, 4);
    insert_order("NEW", from + 2);
    insert_line("NEW", "B", 1, 10, 4);
    const Json products = figures()["products"];
    ASSERT_EQ(products.size(), 2u);
    // A comes first by id, name and insertion, so B can lead only through its later sale.
    EXPECT_EQ(products[0]["productId"], "B");
    EXPECT_EQ(products[1]["productId"], "A");
}

TEST_F(SalesFiguresTest, TheAverageInvoiceRoundsHalvesUpAndAnEmptyPeriodReadsZero) {
    insert_order("TEN", from, "completed", std::nullopt, std::nullopt, 10);
    insert_order("FIFTEEN", from + 1, "completed", std::nullopt, std::nullopt, 15);
    // 25 over 2 invoices is 12.5, which becomes 13. The order of 10 sits exactly on the start, so
    // leaving it out would give 15.
    EXPECT_EQ(figures()["average"], 13);

    // With equal ends the period holds no instant. The average must be 0 although there are no
    // invoices to divide by, and the lists are empty arrays.
    EXPECT_EQ(figures(to, to), Json::parse(R"({"orders":0,"invoices":0,"refunded":0,"refundedAmount":0,
        "totalSales":0,"tax":0,"discount":0,"items":0,"goodsSales":0,"cost":0,"profit":0,"average":0,"days":[],
        "products":[]})"));
}

TEST_F(SalesFiguresTest, DaysAreTheCallersLocalDays) {
    // 23:30 UTC on the 2nd of January is already the 3rd in Cairo.
    insert_order("LATE", from + 2 * ms_per_day + 90 * 60'000, "completed", std::nullopt, std::nullopt, 70);
    // One entry for forty days: a day without sales is left out, not shown as zero.
    EXPECT_EQ(figures()["days"], Json::parse(R"([{"date":"2026-01-03","amount":70}])"));
    const Json utc = app.ok("get_sales_figures", {{"token", admin}, {"from", from}, {"to", to}, {"tzOffset", 0}});
    EXPECT_EQ(utc["days"], Json::parse(R"([{"date":"2026-01-02","amount":70}])"));

    // Over New Year the days run by their whole date: December's first.
    insert_order("EVE", from - 3'600'000, "completed", std::nullopt, std::nullopt, 30);
    // EVE is an hour before the period's usual start, 23:00 local time on 31 December. Sorting by
    // month and day without the year would put it last.
    EXPECT_EQ(figures(from - ms_per_day, to)["days"],
              Json::parse(R"([{"date":"2025-12-31","amount":30},{"date":"2026-01-03","amount":70}])"));
}

TEST_F(SalesFiguresTest, WhoMayReadTheFigures) {
    const std::string cashier = sign_in_with_keys(app, admin, {"pos:view", "pos:create"});
    // Selling rights do not open the figures, and the refusal names sales:view although
    // reports:view would also do.
    EXPECT_EQ(app.error("get_sales_figures", {{"token", cashier}, {"from", from}, {"to", to}, {"tzOffset", cairo}}),
              "PERMISSION_DENIED:sales:view");
    // 1,441 minutes is one more than a whole day. The expected error is taken from the cash
    // report, so both commands must refuse such an offset alike.
    EXPECT_EQ(app.error("get_sales_figures", {{"token", admin}, {"from", from}, {"to", to}, {"tzOffset", 24 * 60 + 1}}),
              app.error("get_cash_report",
                        {{"token", admin}, {"from", from}, {"to", to}, {"tzOffset", 24 * 60 + 1}, {"userId", nullptr}}));
}

}  // namespace
}  // namespace zarvo::testing
