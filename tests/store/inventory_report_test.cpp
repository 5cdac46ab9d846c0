// The inventory tab: stock and its value now, a period's sales, receipts and write-offs.
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace zarvo::testing {
namespace {

// The tests share one fixed period close to the epoch. Orders and movements are written with times
// of their own choosing, so they can sit exactly on its edges.
class InventoryReportTest : public StoreFixture {
protected:
    static constexpr std::int64_t from = 10'000;
    static constexpr std::int64_t to = 20'000;

    Json report() { return app.ok("get_inventory_report", {{"token", admin}, {"from", from}, {"to", to}}); }
    // This writes a ledger row and leaves the product's stock column alone, so the stock figures
    // in the report don't move with it.
    void movement(const std::string& product_id, std::int64_t change, const std::string& reason, std::int64_t at) {
        exec("INSERT INTO stock_movements (product_id, change, reason, created_at) VALUES (?1, ?2, ?3, ?4)", product_id,
             change, reason, at);
    }
};

// The alert level is inclusive: LOW3 and LOW5 count as low at 3 and 5, while FINE at 6 doesn't.
// OUT counts as out of stock and not as low as well. GONE and ODD stay out of both counts, because
// only an active value of exactly 1 counts as active.
TEST_F(InventoryReportTest, ShortagesCountOnlyActiveGoods) {
    struct Case {
        const char* id;
        std::int64_t stock;
        std::int64_t active;
    };
    // Each at price 10, cost 4 and an alert level of 5.
    for (const Case& c : {Case{"LOW3", 3, 1}, Case{"LOW5", 5, 1}, Case{"OUT", 0, 1}, Case{"FINE", 6, 1},
                          Case{"GONE", 0, 0}, Case{"ODD", 2, 2}}) {
        add_product(c.id, c.id, 10, c.stock, {{"costPrice", 4}});
        exec("UPDATE products SET active = ?1 WHERE id = ?2", c.active, std::string(c.id));
    }
    const Json r = report();
    EXPECT_EQ(r["lowStock"], 2);
    EXPECT_EQ(r["outOfStock"], 1);
    // The 2 units of ODD are missing from the sum, as archived goods add nothing to the totals.
    EXPECT_EQ(r["totalStockCost"], (3 + 5 + 6) * 4);
    EXPECT_EQ(r["totalStockPrice"], (3 + 5 + 6) * 10);
    // Nothing sold: the lines run by name alone.
    std::string names;
    for (const Json& line : r["lines"]) names += line["productId"].get<std::string>() + " ";
    EXPECT_EQ(names, "FINE GONE LOW3 LOW5 ODD OUT ");
    // Index 4 is ODD in the name order above. Its own line still shows its value, 2 x 4 = 8,
    // although the totals leave it out.
    EXPECT_EQ(r["lines"][4]["active"], false);
    EXPECT_EQ(r["lines"][4]["stockValueCost"], 8);
}

// The period includes its start and excludes its end, for orders and movements alike. Only the
// order IN counts as a sale, which gives 2 x 90 + 3 x 10 = 210 in sales and 80 + 18 = 98 in
// profit.
TEST_F(InventoryReportTest, APeriodsSalesReceiptsAndWriteOffs) {
    add_product("SHAKE", "Shake", 100, 20, {{"costPrice", 60}});
    add_product("BAR", "Bar", 10, 20, {{"costPrice", 4}});
    exec("UPDATE products SET active = 0 WHERE id = 'BAR'");
    insert_order("IN", from);  // at the start: inside
    // Price 90 and cost 50 differ from the product's current 100 and 60, so the report shows which
    // pair it uses: 2 x (90 - 50) = 80.
    insert_line("IN", "SHAKE", 2, 90, 50);
    insert_line("IN", "BAR", 3, 10, 4);
    insert_order("REFUNDED", from + 1, "refunded");
    insert_line("REFUNDED", "SHAKE", 5, 100, 60);
    insert_order("AT-TO", to);  // at the end: outside
    insert_line("AT-TO", "SHAKE", 7, 100, 60);
    movement("SHAKE", 10, "restock", from);
    movement("SHAKE", 10, "restock", to);
    movement("SHAKE", -4, "damage", from + 5);
    movement("SHAKE", -1, "damage", to - 1);
    movement("SHAKE", -2, "adjust", from + 5);

    const Json r = report();
    ASSERT_EQ(r["lines"].size(), 2u);
    EXPECT_EQ(r["lines"][0], Json::parse(R"({"productId":"BAR","name":"Bar","category":null,"stock":20,
        "minStock":5,"price":10,"cost":4,"stockValueCost":80,"stockValuePrice":200,"soldQty":3,"salesAmount":30,
        "profit":18,"restocked":0,"damaged":0,"active":false})"));
    const Json& shake = r["lines"][1];
    EXPECT_EQ(shake["soldQty"], 2);
    EXPECT_EQ(shake["salesAmount"], 180);  // at the line's price, not today's
    EXPECT_EQ(shake["profit"], 80);
    EXPECT_EQ(shake["restocked"], 10);
    // 4 + 1 from the two damage rows; the adjust row of -2 is not a write-off.
    EXPECT_EQ(shake["damaged"], 5);
    EXPECT_EQ(r["totalSales"], 210);
    EXPECT_EQ(r["totalProfit"], 98);
    EXPECT_EQ(r["totalSoldQty"], 5);
    // Only SHAKE is in this sum. BAR is archived, so its stock value of 80 is left out, yet its
    // sales count in the totals above.
    EXPECT_EQ(r["totalStockCost"], 20 * 60);
    EXPECT_EQ(r["ordersCount"], 1);
    EXPECT_EQ(r["refundsCount"], 1);
}

// 10,000,000 units at the highest price are both allowed; their value passes 64 bits, and one
// such product once made the report fail for everyone.
TEST_F(InventoryReportTest, TheLargestAllowedStockValuesStillReport) {
    add_product("BIG", "Big", 1'000'000'000'000, 10'000'000, {{"costPrice", 1'000'000'000'000}});
    add_product("BIG2", "Big too", 1'000'000'000'000, 10'000'000, {{"costPrice", 1}});
    add_product("SMALL", "Small", 10, 3, {{"costPrice", 4}});
    // The command is called directly rather than through report(), so that a failure can print the
    // reply's error.
    const Reply reply = app.call("get_inventory_report", Json{{"token", admin}, {"from", from}, {"to", to}});
    ASSERT_TRUE(reply.ok) << reply.error;
    const Json& r = reply.value;
    // 10,000,000 x 1,000,000,000,000 is 1e19, above the signed 64-bit limit of about 9.22e18, so
    // the value comes back as a floating-point number.
    EXPECT_DOUBLE_EQ(r["lines"][0]["stockValuePrice"].get<double>(), 1e19);
    EXPECT_DOUBLE_EQ(r["lines"][0]["stockValueCost"].get<double>(), 1e19);
    EXPECT_EQ(r["lines"][1]["stockValueCost"], 10'000'000);
    EXPECT_DOUBLE_EQ(r["totalStockPrice"].get<double>(), 2e19 + 30);
    // Ordinary figures stay exact integers.
    EXPECT_EQ(r["lines"][2]["stockValuePrice"], 30);
    // A JSON 30 and 30.0 compare as equal, so the check above can't tell them apart and the number
    // type needs its own.
    EXPECT_TRUE(r["lines"][2]["stockValuePrice"].is_number_integer());
}

}  // namespace
}  // namespace zarvo::testing
