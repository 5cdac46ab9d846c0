// The store's records and the pieces its commands share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;
struct SessionContext;

struct Product {
    std::string id;
    std::string name;
    std::optional<std::string> category;
    std::int64_t price = 0;
    std::int64_t cost_price = 0;
    std::int64_t stock_quantity = 0;
    std::int64_t min_stock_alert = 5;
    // Absent means untaxed: the inventory form always sends it, an old caller that omits it
    // should not start charging tax.
    std::int64_t tax_applicable = 0;
    std::int64_t loyalty_points = 0;
    std::optional<std::string> barcode;
    std::int64_t active = 1;
    std::int64_t created_at = 0;
    std::int64_t sold_30d = 0;

    static constexpr auto json_form() {
        return record_form("Product", field("id", &Product::id), field("name", &Product::name),
                           field("category", &Product::category), field("price", &Product::price),
                           field_or_default("costPrice", &Product::cost_price),
                           field_or_default("stockQuantity", &Product::stock_quantity),
                           field_or_default("minStockAlert", &Product::min_stock_alert),
                           field_or_default("taxApplicable", &Product::tax_applicable),
                           field_or_default("loyaltyPoints", &Product::loyalty_points),
                           field("barcode", &Product::barcode), field_or_default("active", &Product::active),
                           field_or_default("createdAt", &Product::created_at),
                           field_or_default("sold30d", &Product::sold_30d));
    }
};

struct OrderItemRow {
    std::string product_id;
    std::optional<std::string> product_name;
    std::int64_t quantity = 0;
    std::int64_t unit_price = 0;
    std::int64_t unit_cost = 0;

    static constexpr auto json_form() {
        return record_form("OrderItemRow", field("productId", &OrderItemRow::product_id),
                           field("productName", &OrderItemRow::product_name),
                           field("quantity", &OrderItemRow::quantity), field("unitPrice", &OrderItemRow::unit_price),
                           field("unitCost", &OrderItemRow::unit_cost));
    }
};

struct OrderRow {
    std::string id;
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;
    std::optional<std::string> customer_name;
    std::int64_t subtotal = 0;
    std::int64_t tax_amount = 0;
    std::int64_t discount_amount = 0;
    std::int64_t total_amount = 0;
    std::int64_t cost_total = 0;
    std::int64_t loyalty_points_earned = 0;
    std::int64_t loyalty_points_spent = 0;
    std::string payment_method;
    std::string payment_status;
    std::optional<std::string> note;
    std::optional<std::string> user_name;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> refunded_at;
    std::vector<OrderItemRow> items;

    static constexpr auto json_form() {
        return record_form(
            "OrderRow", field("id", &OrderRow::id), field("memberId", &OrderRow::member_id),
            field("memberName", &OrderRow::member_name), field("customerName", &OrderRow::customer_name),
            field("subtotal", &OrderRow::subtotal), field("taxAmount", &OrderRow::tax_amount),
            field("discountAmount", &OrderRow::discount_amount), field("totalAmount", &OrderRow::total_amount),
            field("costTotal", &OrderRow::cost_total), field("loyaltyPointsEarned", &OrderRow::loyalty_points_earned),
            field("loyaltyPointsSpent", &OrderRow::loyalty_points_spent),
            field("paymentMethod", &OrderRow::payment_method), field("paymentStatus", &OrderRow::payment_status),
            field("note", &OrderRow::note), field("userName", &OrderRow::user_name),
            field("createdAt", &OrderRow::created_at), field("refundedAt", &OrderRow::refunded_at),
            field("items", &OrderRow::items));
    }
};

// A stock level or a count of units beyond this is a typing slip, not goods on a shelf; with
// prices under the money bound it also keeps every product of the two inside 64 bits' reach
// of a checked multiplication.
inline constexpr std::int64_t max_quantity = 1'000'000'000;
bool quantity_in_range(std::int64_t quantity);

std::string product_not_found_text();
std::string invalid_quantity_text();

// add_product, update_product, delete_product, get_products.
void register_product_commands(CommandTable& t);
// adjust_stock, get_stock_movements.
void register_stock_commands(CommandTable& t);
// checkout.
void register_checkout_commands(CommandTable& t);
// get_orders, refund_order.
void register_order_commands(CommandTable& t);
// get_inventory_report.
void register_inventory_report_commands(CommandTable& t);

}  // namespace zarvo
