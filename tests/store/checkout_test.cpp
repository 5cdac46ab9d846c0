// Selling at the till: what a cart costs, what points it moves, and carts that must not sell.
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

// Before each test the database gets three products at a price of 100 and a member M1, so a
// subtotal in these tests is 100 times the units sold, unless a test adds goods of its own. The
// stock of 1000 keeps ordinary carts well clear of the stock limit.
class CheckoutTest : public StoreFixture {
protected:
    void SetUp() override {
        // SHAKE has tax flag 1, TOWEL leaves the flag out and BAND has 2. That lets the tax cases
        // tell the exact value 1 from one that is merely not zero.
        add_product("SHAKE", "Protein shake", 100, 1000, {{"taxApplicable", 1}, {"costPrice", 60}});
        add_product("TOWEL", "Towel", 100, 1000, {{"costPrice", 30}});
        add_product("BAND", "Wrist band", 100, 1000, {{"taxApplicable", 2}});
        add_simple_member("M1");
    }
};

// The rows run one after another on the same database. In the first, 2 x 100 + 100 gives 300, and
// 14 % of the taxed 200 is 28. The discount is 50 plus another 50 paid with 500 points, so 328 -
// 100 leaves 228. That earns 22 points, the fraction being dropped, and M1 ends at 1000 - 500 + 22
// = 522.
TEST_F(CheckoutTest, TheMoneyOfASale) {
    struct Case {
        const char* story;
        const char* tax_percent;
        // The rows all use 10 here: 10 in money earns one point, and 10 points pay for 1 in money.
        const char* points_per_unit;
        bool member;
        Json items;
        Json extra;
        // balance_after is M1's balance even in rows that sell to nobody, where it has to stay at
        // 1000.
        std::int64_t subtotal, tax, discount_amount, total, earned, spent, balance_after;
        const char* stored_method;
    };
    const Json mixed_cart = Json::array({line("SHAKE", 2), line("TOWEL", 1)});
    const Json one_towel = Json::array({line("TOWEL", 1)});
    // Whole steps and caps decide the later rows. Of 15 points 10 pay for 1 and 5 stay with the
    // member, so the balance is 1000 - 10 + 9 = 999. A discount of 80 on 100 leaves 20 to pay, so
    // 200 of the 1000 offered points are taken. A discount of 5000 is cut to 328, which is the
    // goods plus their tax.
    const Case cases[] = {
        {"the worked example", "14", "10", true, mixed_cart,
         {{"discount", 50}, {"loyaltyPointsToUse", 500}, {"paymentMethod", "card"}},
         300, 28, 100, 228, 22, 500, 522, "card"},
        {"a tax over 100 % taxes at 100 %", "150", "10", false, mixed_cart, {}, 300, 200, 0, 500, 0, 0, 1000, "cash"},
        {"a negative tax is none", "-5", "10", false, mixed_cart, {}, 300, 0, 0, 300, 0, 0, 1000, "cash"},
        {"only taxApplicable 1 is taxed", "14", "10", false, Json::array({line("BAND", 1)}), {}, 100, 0, 0, 100, 0, 0,
         1000, "cash"},
        {"a discount over the gross is cut to it", "14", "10", false, mixed_cart, {{"discount", 5000}}, 300, 28, 328,
         0, 0, 0, 1000, "cash"},
        {"a negative discount is none", "14", "10", false, mixed_cart, {{"discount", -50}}, 300, 28, 0, 328, 0, 0,
         1000, "cash"},
        {"15 points spend 10", "0", "10", true, one_towel, {{"loyaltyPointsToUse", 15}}, 100, 0, 1, 99, 9, 10, 999,
         "cash"},
        {"9 points spend nothing", "0", "10", true, one_towel, {{"loyaltyPointsToUse", 9}}, 100, 0, 0, 100, 10, 0, 1010,
         "cash"},
        {"points stop at a total of 0", "0", "10", true, one_towel, {{"discount", 80}, {"loyaltyPointsToUse", 1000}},
         100, 0, 100, 0, 0, 200, 800, "cash"},
        {"a walk-in earns nothing", "0", "10", false, Json::array({line("TOWEL", 10)}), {}, 1000, 0, 0, 1000, 0, 0,
         1000, "cash"},
        {"a method is stored only as one of the known words", "0", "10", false, one_towel,
         {{"paymentMethod", "Card"}}, 100, 0, 0, 100, 0, 0, 1000, "cash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // Both settings are written again for each row, so no row runs on what the one before it
        // left behind.
        set_setting("tax_percent", c.tax_percent);
        set_setting("loyalty_points_per_currency_unit", c.points_per_unit);
        // Earlier rows move M1's points, so the balance goes back to 1000 before the next sale.
        exec("UPDATE members SET total_loyalty_points = 1000");
        // An extra written as {} arrives as a JSON null, not as an empty object, so it is swapped
        // for one before the cart goes in.
        Json req = c.extra.is_null() ? Json::object() : c.extra;
        req["items"] = c.items;
        if (c.member) req["memberId"] = "M1";

        const Json order = sell(req);
        EXPECT_EQ(order["subtotal"], c.subtotal);
        EXPECT_EQ(order["taxAmount"], c.tax);
        EXPECT_EQ(order["discountAmount"], c.discount_amount);
        EXPECT_EQ(order["totalAmount"], c.total);
        EXPECT_EQ(order["loyaltyPointsEarned"], c.earned);
        EXPECT_EQ(order["loyaltyPointsSpent"], c.spent);
        EXPECT_EQ(order["paymentMethod"], c.stored_method);
        EXPECT_EQ(points_of("M1"), c.balance_after);
        const std::string id = order["id"];
        // SUM over no rows is NULL; COALESCE turns that into the 0 expected of a free sale.
        EXPECT_EQ(count("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE kind = 'pos' AND ref_id = ?1", id),
                  c.total);
        // A sale of 0 books no money at all, not a row of 0.
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE ref_id = ?1", id), c.total > 0 ? 1 : 0);
        if (c.total > 0) {
            EXPECT_EQ(text("SELECT method FROM payments WHERE ref_id = ?1", id), c.stored_method);
        }
    }
}

TEST_F(CheckoutTest, ASaleWritesItsOrderLinesStockAndReceipt) {
    add_simple_member("M2");
    const Json order = sell({{"memberId", "M2"},
                             {"customerName", "Front desk"},
                             {"items", Json::array({line("SHAKE", 2), line("TOWEL", 1)})},
                             {"note", "gift"}});
    const std::string id = order["id"];
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(id.rfind("ORD-", 0), 0u);
    EXPECT_EQ(order["memberName"], "Member M2");
    EXPECT_EQ(order["customerName"], "Front desk");
    // 2 x 60 for the shakes plus 30 for the towel, from the cost prices set up above.
    EXPECT_EQ(order["costTotal"], 150);
    EXPECT_EQ(order["paymentStatus"], "completed");
    EXPECT_EQ(order["userName"].get<std::string>().empty(), false);
    EXPECT_TRUE(order["refundedAt"].is_null());
    EXPECT_EQ(order["items"], Json::parse(R"([
        {"productId":"SHAKE","productName":"Protein shake","quantity":2,"unitPrice":100,"unitCost":60},
        {"productId":"TOWEL","productName":"Towel","quantity":1,"unitPrice":100,"unitCost":30}])"));
    EXPECT_EQ(stock_of("SHAKE"), 998);
    // One movement of -2 and one of -1, both tied to the sale through ref_id.
    EXPECT_EQ(count("SELECT SUM(change) FROM stock_movements WHERE reason = 'sale' AND ref_id = ?1", id), -3);
    // The payment carries the member's name even when a customer name came along.
    EXPECT_EQ(text("SELECT member_name FROM payments WHERE ref_id = ?1", id), "Member M2");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'checkout' AND resource_id = ?1", id), "300");
    // The same listing the sales screen reads gives back the same receipt.
    const Json listed = app.ok("get_orders", {{"token", admin}, {"from", 0}, {"to", order["createdAt"].get<std::int64_t>() + 1}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], order);
}

TEST_F(CheckoutTest, TwoSalesInOneMillisecondBothGoThrough) {
    // A sale already holds the id the clock would give now and in the next moments.
    const std::int64_t now = now_ms();
    // Fifty ids in a row are taken, so the clash still happens when the clock moves on a little
    // between now_ms() and the sale.
    for (std::int64_t ms = now; ms < now + 50; ++ms) insert_order("ORD-" + std::to_string(ms), ms);
    const Json order = sell({{"items", Json::array({line("TOWEL", 1)})}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE id = ?1", order["id"].get<std::string>()), 1);
    // The 50 seeded orders plus the new one: the sale found a free id and replaced none of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders"), 51);
}

TEST_F(CheckoutTest, RefusedCartsWriteNothing) {
    add_product("WATER", "Water", 10, 5);
    add_product("OLD", "Old bar", 10, 5);
    // The stock stays at 5, so it is the archived state that gets OLD refused, not an empty shelf.
    exec("UPDATE products SET active = 0 WHERE id = 'OLD'");
    add_simple_member("F1", "female");
    // This session holds the right to sell, so what stops it at M1 is the member scope and not a
    // missing permission.
    const std::string women_desk = sign_in_with_keys(app, admin, {"pos:create"}, "female");
    set_setting("loyalty_points_per_currency_unit", "10");

    struct Case {
        const char* story;
        Json req;
        const char* error;
        bool scoped = false;
    };
    // Two lines of 3 would each fit a stock of 5, but their sum of 6 doesn't. The unknown product
    // and the line of 0 stand behind a valid line, so a checkout that wrote line by line before
    // checking the rest would leave traces. Lines of nothing alone make an empty cart, while a 0
    // beside real goods is an invalid quantity.
    const Case cases[] = {
        {"two lines of one product over its stock", {{"items", Json::array({line("WATER", 3), line("WATER", 3)})}},
         "Only 5 of \"Water\" available"},
        {"an unknown product", {{"items", Json::array({line("TOWEL", 1), line("NOPE", 1)})}}, "Product not found"},
        {"an archived product", {{"items", Json::array({line("OLD", 1)})}},
         "The product \"Old bar\" isn't available for sale"},
        {"no lines", {{"items", Json::array()}}, "The cart is empty"},
        {"only lines of nothing", {{"items", Json::array({line("TOWEL", 0), line("SHAKE", -2)})}}, "The cart is empty"},
        {"a line of 0 beside goods", {{"items", Json::array({line("TOWEL", 1), line("SHAKE", 0)})}},
         "Invalid quantity"},
        {"a quantity past any shelf", {{"items", Json::array({line("TOWEL", 1'000'000'001)})}}, "Invalid quantity"},
        {"a discount past the money bound", {{"items", Json::array({line("TOWEL", 1)})}, {"discount", 1'000'000'000'001}},
         "Invalid amount"},
        {"an unknown member asking for points",
         {{"memberId", "GHOST"}, {"loyaltyPointsToUse", 10}, {"items", Json::array({line("TOWEL", 1)})}},
         "Member not found"},
        {"an unknown member", {{"memberId", "GHOST"}, {"items", Json::array({line("TOWEL", 1)})}}, "Member not found"},
        {"a member outside the seller's scope", {{"memberId", "M1"}, {"items", Json::array({line("TOWEL", 1)})}},
         "You're not allowed to see this member's data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // The snapshot is taken inside the loop, right before the call, so a difference can be
        // blamed on this row.
        const std::string before = written();
        EXPECT_EQ(app.error("checkout", {{"token", c.scoped ? women_desk : admin}, {"req", c.req}}), c.error);
        EXPECT_EQ(written(), before);
    }
    // The same seller may sell to members of her own scope.
    EXPECT_EQ(sell({{"memberId", "F1"}, {"items", Json::array({line("TOWEL", 1)})}}, women_desk)["memberName"],
              "Member F1");
}

}  // namespace
}  // namespace zarvo::testing
