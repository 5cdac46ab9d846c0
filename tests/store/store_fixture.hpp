// A club with a signed-in manager and a few ways to stock shelves, sell and read back what a sale wrote.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "members/member_fixture.hpp"

namespace zarvo::testing {

class StoreFixture : public MemberFixture {
protected:
    // A product as the inventory form sends it; `extra` overrides or adds keys.
    void add_product(const std::string& id, const std::string& name, std::int64_t price, std::int64_t stock,
                     Json extra = Json::object()) {
        Json product{{"id", id}, {"name", name}, {"price", price}, {"stockQuantity", stock}};
        product.update(extra);
        app.ok("add_product", {{"token", admin}, {"product", product}});
    }

    Json sell(Json req, const std::string& token = "") {
        return app.ok("checkout", {{"token", token.empty() ? admin : token}, {"req", std::move(req)}});
    }

    static Json line(const std::string& product_id, std::int64_t quantity) {
        return Json{{"productId", product_id}, {"quantity", quantity}};
    }

    void set_setting(const std::string& key, const std::string& value) {
        exec("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
    }

    std::int64_t stock_of(const std::string& id) {
        return count("SELECT stock_quantity FROM products WHERE id = ?1", id);
    }
    std::int64_t points_of(const std::string& member_id) {
        return count("SELECT total_loyalty_points FROM members WHERE id = ?1", member_id);
    }

    // An order written straight into the tables, at a chosen instant.
    void insert_order(const std::string& id, std::int64_t created_at, const std::string& status = "completed",
                      const std::optional<std::string>& member_id = std::nullopt,
                      const std::optional<std::string>& user_id = std::nullopt, std::int64_t total = 100) {
        exec("INSERT INTO orders (id, member_id, total_amount, tax_amount, discount_amount, payment_status, "
             "created_at, subtotal, user_id) VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, ?3, ?6)",
             id, member_id, total, status, created_at, user_id);
    }
    void insert_line(const std::string& order_id, const std::string& product_id, std::int64_t quantity,
                     std::int64_t unit_price, std::int64_t unit_cost,
                     const std::optional<std::string>& product_name = std::nullopt) {
        exec("INSERT INTO order_items (order_id, product_id, quantity, unit_price, unit_cost, product_name) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             order_id, product_id, quantity, unit_price, unit_cost, product_name);
    }

    // Everything a sale, a refund or a stock change could have touched, in one line to compare.
    std::string written() {
        std::string state;
        for (const char* sql :
             {"SELECT COUNT(*) FROM orders", "SELECT COUNT(*) FROM orders WHERE payment_status = 'refunded'",
              "SELECT COUNT(*) FROM order_items", "SELECT COUNT(*) FROM stock_movements", "SELECT COUNT(*) FROM payments",
              "SELECT COUNT(*) FROM audit_logs", "SELECT COUNT(*) FROM products",
              "SELECT COALESCE(SUM(stock_quantity), 0) FROM products", "SELECT COALESCE(SUM(cost_price), 0) FROM products",
              "SELECT COALESCE(SUM(total_loyalty_points), 0) FROM members"}) {
            state += std::to_string(count(sql)) + " ";
        }
        return state;
    }
};

}  // namespace zarvo::testing
