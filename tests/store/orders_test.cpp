// The sales list of a period, and taking a sale back.
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace zarvo::testing {
namespace {

// SHAKE costs 100 with no tax flag and starts at a stock of 50, so a refund that puts everything
// back must end at 50 again.
class OrdersTest : public StoreFixture {
protected:
    void SetUp() override {
        add_product("SHAKE", "Protein shake", 100, 50, {{"costPrice", 60}});
        add_simple_member("M1");
    }
    // An empty token stands for the admin session, so only the scope tests have to pass one.
    Json orders(std::int64_t from, std::int64_t to, const std::string& token = "") {
        return app.ok("get_orders", {{"token", token.empty() ? admin : token}, {"from", from}, {"to", to}});
    }
    // The fixed reason is what the first test later looks for in the refund's payment, stock
    // movement and audit entry.
    Json refund_args(const std::string& order_id, const std::string& token = "") {
        return {{"token", token.empty() ? admin : token}, {"orderId", order_id}, {"reason", "wrong flavour"}};
    }
};

// The sale is 3 x 100 less 5 for the 50 points, so 295, and it earns 29. The refund takes back the
// earned points and returns the spent ones in one sum: 10 - 29 + 50 = 31. Stopping at 0 halfway
// through would give 50 instead, which is why the balance is lowered to 10 first.
TEST_F(OrdersTest, ARefundPutsBackStockPointsAndMoney) {
    exec("UPDATE members SET total_loyalty_points = 100");
    const Json sale = sell({{"memberId", "M1"},
                            {"items", Json::array({line("SHAKE", 3)})},
                            {"loyaltyPointsToUse", 50},
                            {"paymentMethod", "wallet"}});
    const std::string id = sale["id"];
    ASSERT_EQ(sale["totalAmount"], 295);
    ASSERT_EQ(sale["loyaltyPointsEarned"], 29);
    // The member spends the earned points elsewhere before bringing the goods back.
    exec("UPDATE members SET total_loyalty_points = 10");

    EXPECT_TRUE(app.ok("refund_order", refund_args(id)).is_null());
    EXPECT_EQ(stock_of("SHAKE"), 50);
    EXPECT_EQ(points_of("M1"), 31);  // 10 - 29 + 50
    EXPECT_EQ(text("SELECT payment_status FROM orders WHERE id = ?1", id), "refunded");
    EXPECT_GT(count("SELECT refunded_at FROM orders WHERE id = ?1", id), 0);
    // Joining the columns checks them in one comparison. In SQL a NULL in one of them would make
    // the whole text NULL, so this also shows that none is missing.
    EXPECT_EQ(text("SELECT amount || ' ' || method || ' ' || note || ' ' || member_id FROM payments "
                   "WHERE kind = 'refund' AND ref_id = ?1",
                   id),
              "-295 wallet wrong flavour M1");
    EXPECT_EQ(text("SELECT change || ' ' || unit_cost || ' ' || note FROM stock_movements "
                   "WHERE reason = 'refund' AND ref_id = ?1",
                   id),
              "3 60 wrong flavour");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'refund_order' AND resource_id = ?1", id),
              "wrong flavour");

    // A second refund of the same order would return stock, points and money twice, so it must be
    // refused without a trace.
    const std::string before = written();
    EXPECT_EQ(app.error("refund_order", refund_args(id)), "This invoice was already refunded");
    EXPECT_EQ(written(), before);
}

// Nothing was paid with points here, so the refund only takes away: 10 - 30 would be -20, and the
// balance stops at 0.
TEST_F(OrdersTest, RefundedPointsNeverGoBelowZero) {
    const Json sale = sell({{"memberId", "M1"}, {"items", Json::array({line("SHAKE", 3)})}});
    ASSERT_EQ(sale["loyaltyPointsEarned"], 30);
    exec("UPDATE members SET total_loyalty_points = 10");
    app.ok("refund_order", refund_args(sale["id"]));
    EXPECT_EQ(points_of("M1"), 0);
}

TEST_F(OrdersTest, RefundsOfAWalkInAndOfAFreeSale) {
    const Json walk_in = sell({{"items", Json::array({line("SHAKE", 1)})}});
    // No reason is sent, and the sale has no member, so both columns are expected to be NULL in
    // the refund's payment.
    app.ok("refund_order", {{"token", admin}, {"orderId", walk_in["id"]}});
    // COALESCE gives the NULL columns a visible word; without it the joined text would be NULL as
    // a whole.
    EXPECT_EQ(text("SELECT COALESCE(member_id, 'none') || ' ' || amount || ' ' || COALESCE(note, 'none') "
                   "FROM payments WHERE kind = 'refund' AND ref_id = ?1",
                   walk_in["id"]),
              "none -100 none");

    // A discount of 500 on goods worth 200 is cut to 200, which makes the sale free.
    const Json free_sale = sell({{"items", Json::array({line("SHAKE", 2)})}, {"discount", 500}});
    ASSERT_EQ(free_sale["totalAmount"], 0);
    app.ok("refund_order", refund_args(free_sale["id"]));
    // The query names no kind, so it covers the sale and the refund: neither books a payment of 0.
    // Stock and status still change as for a paid order.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE ref_id = ?1", free_sale["id"].get<std::string>()), 0);
    EXPECT_EQ(stock_of("SHAKE"), 50);
    EXPECT_EQ(text("SELECT payment_status FROM orders WHERE id = ?1", free_sale["id"]), "refunded");
}

TEST_F(OrdersTest, RefusedRefundsWriteNothing) {
    add_simple_member("F1", "female");
    const Json his = sell({{"memberId", "M1"}, {"items", Json::array({line("SHAKE", 1)})}});
    // The two lines have different quantities so that the next statement can spoil one and leave
    // the other readable. A refund that restocked the good line before meeting the bad one would
    // then show up in written().
    const std::string damaged = sell({{"items", Json::array({line("SHAKE", 2), line("SHAKE", 1)})}})["id"];
    exec("UPDATE order_items SET quantity = 'two' WHERE order_id = ?1 AND quantity = 2", damaged);
    // The session has the right to refund, so its refusal below comes from M1 being outside its
    // scope.
    const std::string women_desk = sign_in_with_keys(app, admin, {"sales:refund"}, "female");

    struct Case {
        const char* story;
        Json args;
        const char* error;
    };
    const Case cases[] = {
        {"an unknown invoice", refund_args("ORD-1"), "Invoice not found"},
        {"a member outside the caller's scope", refund_args(his["id"], women_desk),
         "You're not allowed to see this member's data"},
        {"a line that can't be read", refund_args(damaged), "An invoice line can't be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        const std::string before = written();
        EXPECT_EQ(app.error("refund_order", c.args), c.error);
        EXPECT_EQ(written(), before);
    }
}

// Times 1000 and 1999 fall inside the period from 1000 to 2000, and 2000 itself doesn't. The list
// runs newest first, so BEFORE-TO is at index 0 and AT-FROM at index 1.
TEST_F(OrdersTest, ThePeriodIsHalfOpenAndNamesFollowTheRows) {
    exec("INSERT INTO users (id, email, full_name, password_hash, created_at) "
         "VALUES ('U2', 'u2@club.test', 'Old cashier', '-', 0)");
    insert_order("AT-FROM", 1000, "completed", "M1", "U2");
    // No user GONE exists, so the order must still be listed, with a null name for the cashier.
    insert_order("BEFORE-TO", 1999, "refunded", std::nullopt, "GONE");
    insert_order("AT-TO", 2000);
    // These three lines walk through the sources of a product name: the name kept on the line
    // wins, then the product's current name, and with neither the name is null.
    insert_line("AT-FROM", "SHAKE", 1, 100, 60);                   // written before lines kept their names
    insert_line("AT-FROM", "SHAKE", 2, 100, 60, "Vanilla shake");  // the name at the time of the sale
    insert_line("BEFORE-TO", "DELETED", 1, 5, 1);                  // a product long gone

    // A period that starts and ends at the same moment is empty, even though an order sits exactly
    // on it.
    EXPECT_TRUE(orders(1000, 1000).empty());
    Json listed = orders(1000, 2000);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], "BEFORE-TO");
    EXPECT_TRUE(listed[0]["userName"].is_null());
    EXPECT_TRUE(listed[0]["items"][0]["productName"].is_null());
    EXPECT_EQ(listed[1]["id"], "AT-FROM");
    EXPECT_EQ(listed[1]["memberName"], "Member M1");
    EXPECT_EQ(listed[1]["userName"], "Old cashier");
    EXPECT_EQ(listed[1]["items"][0]["productName"], "Protein shake");
    EXPECT_EQ(listed[1]["items"][1]["productName"], "Vanilla shake");

    // Deleting the buyer and the cashier must not remove the sale from the list; it reads with
    // nulls in their place.
    exec("DELETE FROM members WHERE id = 'M1'");
    exec("DELETE FROM users WHERE id = 'U2'");
    listed = orders(1000, 2000);
    EXPECT_TRUE(listed[1]["memberId"].is_null());
    EXPECT_TRUE(listed[1]["memberName"].is_null());
    EXPECT_TRUE(listed[1]["userName"].is_null());
}

TEST_F(OrdersTest, ABusyPeriodListsTheNewestFiveThousandWithAllTheirLines) {
    {
        // The database is used directly here, so its lock is held for the inserts. The inner block
        // releases it before orders() runs a command.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Database& db = app.db();
        // One transaction spans the 15,009 inserts; committing them one by one would make the test
        // far slower.
        db.exec("BEGIN");
        for (std::int64_t i = 1; i <= 5003; ++i) {
            const std::string id = "ORD-" + std::to_string(i);
            db.execute("INSERT INTO orders (id, total_amount, tax_amount, discount_amount, payment_status, created_at) "
                       "VALUES (?1, 10, 0, 0, 'completed', ?2)",
                       id, 10'000 + i);
            db.execute("INSERT INTO order_items (order_id, product_id, quantity, unit_price) VALUES (?1, 'SHAKE', 1, 5)",
                       id);
            db.execute("INSERT INTO order_items (order_id, product_id, quantity, unit_price) VALUES (?1, 'SHAKE', 2, 5)",
                       id);
        }
        db.exec("COMMIT");
    }
    const Json listed = orders(0, 1'000'000);
    ASSERT_EQ(listed.size(), 5000u);
    EXPECT_EQ(listed.front()["id"], "ORD-5003");
    // With 5003 orders and a limit of 5000, the three oldest, ORD-1 to ORD-3, drop out.
    EXPECT_EQ(listed.back()["id"], "ORD-4");
    // The limit counts orders and not their lines: 5000 orders bring 10,000 lines along. ASSERT
    // stops at the first order with a wrong count instead of reporting thousands.
    for (const Json& order : listed) ASSERT_EQ(order["items"].size(), 2u) << order["id"];
    EXPECT_EQ(listed.back()["items"][1]["quantity"], 2);
}

// The scope hides the buyer, not the sale. The women's desk gets both orders, and for M1's it sees
// the amount and the goods but a null id and name.
TEST_F(OrdersTest, AScopedReaderSeesTheSaleButNotWhoBoughtIt) {
    add_simple_member("F1", "female");
    const Json his = sell({{"memberId", "M1"}, {"items", Json::array({line("SHAKE", 1)})}});
    const Json hers = sell({{"memberId", "F1"}, {"items", Json::array({line("SHAKE", 2)})}});
    const std::string women_desk = sign_in_with_keys(app, admin, {"sales:view"}, "female");

    const Json listed = orders(0, hers["createdAt"].get<std::int64_t>() + 1, women_desk);
    ASSERT_EQ(listed.size(), 2u);
    for (const Json& order : listed) {
        // The orders are told apart by id, so the check doesn't depend on which one is listed
        // first.
        if (order["id"] == his["id"]) {
            EXPECT_TRUE(order["memberId"].is_null());
            EXPECT_TRUE(order["memberName"].is_null());
            EXPECT_EQ(order["totalAmount"], 100);
            EXPECT_EQ(order["items"].size(), 1u);
        } else {
            EXPECT_EQ(order["memberName"], "Member F1");
        }
    }
}

}  // namespace
}  // namespace zarvo::testing
