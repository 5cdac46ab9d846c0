// The catalogue and its stock ledger: adding, editing, archiving, deleting and counting goods.
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace zarvo::testing {
namespace {

// These tests work mostly through the commands and then read the tables directly, to see both what
// a caller gets back and what was stored.
class ProductsTest : public StoreFixture {
protected:
    // The product is looked up in the list that get_products returns, so the fields are seen as a
    // caller sees them. An id that isn't listed gives a JSON null.
    Json product_named(const std::string& id) {
        for (const Json& product : app.ok("get_products", {{"token", admin}})) {
            if (product["id"] == id) return product;
        }
        return nullptr;
    }
    // This only builds the arguments; the test makes the call itself, as some are meant to fail.
    // The four fixed keys are written over extra, while others such as unitCost and note pass
    // through.
    Json adjust(const std::string& product_id, std::int64_t change, const std::string& reason,
                Json extra = Json::object()) {
        extra.update({{"token", admin}, {"productId", product_id}, {"change", change}, {"reason", reason}});
        return extra;
    }
};

// A new product starts active and with the current time, whatever the caller sends for active and
// createdAt. The stored name is trimmed, while the audit entry keeps the name as it was sent.
TEST_F(ProductsTest, ANewProductTakesItsDefaultsAndOpensTheLedger) {
    app.ok("add_product", {{"token", admin},
                           {"product", {{"id", "P1"}, {"name", "  Water  "}, {"price", 0}, {"active", 0},
                                        {"createdAt", 5}}}});
    const Json water = product_named("P1");
    EXPECT_EQ(water["name"], "Water");
    EXPECT_TRUE(water["category"].is_null());
    EXPECT_EQ(water["minStockAlert"], 5);
    EXPECT_EQ(water["taxApplicable"], 0);
    EXPECT_EQ(water["active"], 1);
    EXPECT_GT(water["createdAt"].get<std::int64_t>(), 5);
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'create_product' AND resource_id = ?1", "P1"),
              "  Water  ");

    struct Case {
        std::int64_t opening;
        std::int64_t stored;
        std::int64_t movements;
    };
    // A negative opening stock is stored as 0. Only the opening of 12 is expected to leave an
    // 'initial' movement, which carries the product's cost of 7.
    for (const Case& c : {Case{-5, 0, 0}, Case{0, 0, 0}, Case{12, 12, 1}}) {
        SCOPED_TRACE(c.opening);
        const std::string id = "OPEN" + std::to_string(c.opening);
        add_product(id, "Bar", 20, c.opening, {{"costPrice", 7}});
        EXPECT_EQ(stock_of(id), c.stored);
        EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?1 AND reason = 'initial' "
                        "AND change = 12 AND unit_cost = 7",
                        id),
                  c.movements);
    }
}

TEST_F(ProductsTest, ImpossibleProductDetailsAreRefusedOnAddAndEdit) {
    add_product("P1", "Water", 10, 5);
    // Each entry spoils one field of an otherwise valid product. The stock limit applies to an
    // edit too, even though an edit doesn't change the stock.
    const Json bad[] = {
        {{"name", "   "}},
        {{"price", -1}},
        {{"price", 1'000'000'000'001}},
        {{"costPrice", 1'000'000'000'001}},
        {{"stockQuantity", 1'000'000'001}},
    };
    for (const Json& change : bad) {
        SCOPED_TRACE(change.dump());
        for (const char* command : {"add_product", "update_product"}) {
            // Comparing with a std::string compares the text; two plain const char pointers would
            // compare addresses. The add uses the free id P2, and the edit uses P1, which exists.
            Json product{{"id", command == std::string("add_product") ? "P2" : "P1"}, {"name", "Water"}, {"price", 10}};
            product.update(change);
            const std::string before = written();
            EXPECT_EQ(app.error(command, {{"token", admin}, {"product", product}}), "Invalid product details");
            EXPECT_EQ(written(), before);
        }
    }
}

// An edit replaces the details rather than merging them: the category isn't sent, so it becomes
// null. The stock is the exception, as the 99 sent is ignored and 5 stays. Stock moves through
// adjust_stock, sales and refunds, which also write the ledger.
TEST_F(ProductsTest, AnEditKeepsTheStockAndAnUnknownProductIsNotFound) {
    add_product("P1", "Water", 10, 5, {{"category", "Drinks"}});
    exec("UPDATE products SET active = 0 WHERE id = 'P1'");
    app.ok("update_product",
           {{"token", admin}, {"product", {{"id", "P1"}, {"name", "Still water"}, {"price", 12}, {"stockQuantity", 99}}}});
    const Json water = product_named("P1");
    EXPECT_EQ(water["name"], "Still water");
    EXPECT_EQ(water["stockQuantity"], 5);
    EXPECT_EQ(water["active"], 1);  // an edit without `active` brings an archived product back
    EXPECT_TRUE(water["category"].is_null());

    // One snapshot covers the three refusals that follow, so none of them may write anything.
    const std::string before = written();
    EXPECT_EQ(app.error("update_product", {{"token", admin}, {"product", {{"id", "NOPE"}, {"name", "X"}, {"price", 1}}}}),
              "Product not found");
    EXPECT_EQ(app.error("delete_product", {{"token", admin}, {"id", "NOPE"}}), "Product not found");
    EXPECT_EQ(app.error("adjust_stock", adjust("NOPE", 3, "restock")), "Product not found");
    EXPECT_EQ(written(), before);
}

// What decides between archiving and deleting is whether an order has ever held the product. The
// refund returns the goods, but the order's line still refers to SOLD, so its row has to stay.
TEST_F(ProductsTest, ASoldProductIsArchivedAndAnUnsoldOneDeleted) {
    add_product("SOLD", "Shake", 10, 5);
    add_product("NEW", "Bar", 10, 5);
    const Json sale = sell({{"items", Json::array({line("SOLD", 1)})}});
    app.ok("refund_order", {{"token", admin}, {"orderId", sale["id"]}});  // a refunded sale still counts

    app.ok("delete_product", {{"token", admin}, {"id", "SOLD"}});
    app.ok("delete_product", {{"token", admin}, {"id", "NEW"}});
    EXPECT_EQ(count("SELECT active FROM products WHERE id = ?1", "SOLD"), 0);
    // The opening 5, the sale of -1 and the refund of +1 all survive the archiving, while NEW
    // loses its ledger together with its row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?1", "SOLD"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE id = ?1", "NEW"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?1", "NEW"), 0);
    // Archiving and deleting are both logged under the same action.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_product'"), 2);
}

// Apple juice would be first by name, but it is archived and so comes after Bar and Zinc.
TEST_F(ProductsTest, TheListPutsActiveGoodsFirstCountsRecentSalesAndHidesCosts) {
    add_product("B", "Bar", 10, 50, {{"costPrice", 4}});
    add_product("A", "Apple juice", 10, 50);
    add_product("Z", "Zinc", 10, 50);
    exec("UPDATE products SET active = 0 WHERE id = 'A'");
    sell({{"items", Json::array({line("B", 2)})}});
    const Json refunded = sell({{"items", Json::array({line("B", 5)})}});
    app.ok("refund_order", {{"token", admin}, {"orderId", refunded["id"]}});
    insert_order("OLD", 1000);  // long before the last 30 days
    insert_line("OLD", "B", 7, 10, 4);

    const Json listed = app.ok("get_products", {{"token", admin}});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["id"], "B");
    EXPECT_EQ(listed[1]["id"], "Z");
    EXPECT_EQ(listed[2]["id"], "A");
    // Only the first sale of 2 counts: the 5 were refunded, and the 7 belong to an order from long
    // ago.
    EXPECT_EQ(listed[0]["sold30d"], 2);
    EXPECT_EQ(listed[0]["costPrice"], 4);

    const std::string cashier = sign_in_with_keys(app, admin, {"pos:create"});
    // A cashier gets the cost as 0 rather than without the field, so 0 in this list can also mean
    // a cost that isn't shown.
    EXPECT_EQ(app.ok("get_products", {{"token", cashier}})[0]["costPrice"], 0);
    const std::string keeper = sign_in_with_keys(app, admin, {"inventory:view"});
    EXPECT_EQ(app.ok("get_products", {{"token", keeper}})[0]["costPrice"], 4);
}

// Each row starts from a stock of 5 and a cost of 30. Of the rows here only a restock with a cost
// above 0 changes the product's cost.
TEST_F(ProductsTest, StockChangesByHand) {
    struct Case {
        const char* story;
        std::int64_t change;
        const char* reason;
        Json extra;
        const char* error;  // empty: accepted
        std::int64_t stock_after, cost_after;
        const char* stored_reason;
        std::int64_t movement_cost;
    };
    // Taking out 5 of 5 is allowed, and 6 is one too many. The movement keeps the unit cost it was
    // given even where the product's cost stays: a free restock records 0 and a correction records
    // 40, with the product still at 30. Without a given cost the movement takes the current 30.
    const Case cases[] = {
        {"everything out", -5, "adjust", {}, "", 0, 30, "adjust", 30},
        {"more than there is", -6, "damage", {}, "The quantity after the change can't be negative", 5, 30, "", 0},
        {"nothing", 0, "adjust", {}, "The quantity can't be zero", 5, 30, "", 0},
        {"more than any shelf", 1'000'000'001, "restock", {}, "Invalid quantity", 5, 30, "", 0},
        {"a cost past the money bound", 1, "restock", {{"unitCost", 1'000'000'000'001}}, "Invalid amount", 5, 30, "",
         0},
        {"a word in capitals is a plain correction", 1, "Restock", {}, "", 6, 30, "adjust", 30},
        {"an unknown word too", 1, "correction", {}, "", 6, 30, "adjust", 30},
        {"back to the supplier", -2, "return_supplier", {}, "", 3, 30, "return_supplier", 30},
        {"a restock at a new cost", 24, "restock", {{"unitCost", 40}}, "", 29, 40, "restock", 40},
        {"a free restock keeps the cost", 24, "restock", {{"unitCost", 0}}, "", 29, 30, "restock", 0},
        {"a correction never sets the cost", 1, "adjust", {{"unitCost", 40}}, "", 6, 30, "adjust", 40},
        {"a restock without a cost uses the current one", 2, "restock", {{"note", "supplier"}}, "", 7, 30, "restock",
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // Clearing both tables lets P1 be added again and leaves its opening row as the one
        // earlier movement. The audit log isn't cleared.
        exec("DELETE FROM products");
        exec("DELETE FROM stock_movements");
        add_product("P1", "Water", 10, 5, {{"costPrice", 30}});
        const std::string before = written();
        const Json args = adjust("P1", c.change, c.reason, c.extra.is_null() ? Json::object() : c.extra);
        // An empty error text marks a row that must be accepted; the others stop after checking
        // that nothing was written.
        if (*c.error != '\0') {
            EXPECT_EQ(app.error("adjust_stock", args), c.error);
            EXPECT_EQ(written(), before);
            continue;
        }
        EXPECT_EQ(app.ok("adjust_stock", args), c.stock_after);
        EXPECT_EQ(stock_of("P1"), c.stock_after);
        EXPECT_EQ(count("SELECT cost_price FROM products WHERE id = ?1", "P1"), c.cost_after);
        // Leaving out the opening movement makes the adjustment the one row that can match.
        EXPECT_EQ(text("SELECT reason || ' ' || change || ' ' || unit_cost FROM stock_movements "
                       "WHERE reason <> 'initial' AND product_id = ?1",
                       "P1"),
                  std::string(c.stored_reason) + " " + std::to_string(c.change) + " " +
                      std::to_string(c.movement_cost));
        // The ledger always adds up to the shelf.
        EXPECT_EQ(count("SELECT SUM(change) FROM stock_movements WHERE product_id = ?1", "P1"), c.stock_after);
    }
    // P1 is still there from the last row with a stock of 7, so taking out 3 is possible.
    app.ok("adjust_stock", adjust("P1", -3, "damage"));
    // The accepted rows above left audit entries of their own, so the newest is picked by the
    // highest id.
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1 ORDER BY id DESC LIMIT 1", "adjust_stock"), "damage -3");
}

// An empty productId asks for the movements of all products. The one at 1000 is inside the period
// and the one at 2000 is not. P2 has no row in the catalogue, so its movement is listed with a
// null name.
TEST_F(ProductsTest, TheLedgerListsAHalfOpenPeriodForOneProductOrAll) {
    add_product("P1", "Water", 10, 0);
    exec("INSERT INTO stock_movements (product_id, change, reason, created_at) VALUES "
         "('P1', 1, 'restock', 1000), ('P2', 2, 'restock', 1500), ('P1', 3, 'damage', 2000)");
    const Json all = app.ok("get_stock_movements", {{"token", admin}, {"from", 1000}, {"to", 2000}, {"productId", ""}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["productId"], "P2");
    EXPECT_TRUE(all[0]["productName"].is_null());
    EXPECT_EQ(all[1]["productName"], "Water");
    // With the end moved to 3000 the movement at 2000 is included, so P1 has two rows.
    const Json water = app.ok("get_stock_movements", {{"token", admin}, {"from", 0}, {"to", 3000}, {"productId", "P1"}});
    EXPECT_EQ(water.size(), 2u);
}

}  // namespace
}  // namespace zarvo::testing
