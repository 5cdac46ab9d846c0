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

// One line of a sale. `Text` is std::string for a line that is kept, std::string_view for one
// written out while its statement row is read.
template <class Text>
struct BasicOrderItemRow {
    Text product_id;
    std::optional<Text> product_name;
    std::int64_t quantity = 0;
    std::int64_t unit_price = 0;
    std::int64_t unit_cost = 0;

    static constexpr auto json_form() {
        return record_form("OrderItemRow", field("productId", &BasicOrderItemRow::product_id),
                           field("productName", &BasicOrderItemRow::product_name),
                           field("quantity", &BasicOrderItemRow::quantity),
                           field("unitPrice", &BasicOrderItemRow::unit_price),
                           field("unitCost", &BasicOrderItemRow::unit_cost));
    }
};
using OrderItemRow = BasicOrderItemRow<std::string>;

// A sale with its lines. The order list writes each order as it is read, its lines already
// written out as JSON (`Items` = PrewrittenJson); checkout returns one it keeps whole.
template <class Text, class Items>
struct BasicOrderRow {
    Text id;
    std::optional<Text> member_id;
    std::optional<Text> member_name;
    std::optional<Text> customer_name;
    std::int64_t subtotal = 0;
    std::int64_t tax_amount = 0;
    std::int64_t discount_amount = 0;
    std::int64_t total_amount = 0;
    std::int64_t cost_total = 0;
    std::int64_t loyalty_points_earned = 0;
    std::int64_t loyalty_points_spent = 0;
    Text payment_method;
    Text payment_status;
    std::optional<Text> note;
    std::optional<Text> user_name;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> refunded_at;
    Items items;

    static constexpr auto json_form() {
        return record_form(
            "OrderRow", field("id", &BasicOrderRow::id), field("memberId", &BasicOrderRow::member_id),
            field("memberName", &BasicOrderRow::member_name), field("customerName", &BasicOrderRow::customer_name),
            field("subtotal", &BasicOrderRow::subtotal), field("taxAmount", &BasicOrderRow::tax_amount),
            field("discountAmount", &BasicOrderRow::discount_amount),
            field("totalAmount", &BasicOrderRow::total_amount), field("costTotal", &BasicOrderRow::cost_total),
            field("loyaltyPointsEarned", &BasicOrderRow::loyalty_points_earned),
            field("loyaltyPointsSpent", &BasicOrderRow::loyalty_points_spent),
            field("paymentMethod", &BasicOrderRow::payment_method),
            field("paymentStatus", &BasicOrderRow::payment_status), field("note", &BasicOrderRow::note),
            field("userName", &BasicOrderRow::user_name), field("createdAt", &BasicOrderRow::created_at),
            field("refundedAt", &BasicOrderRow::refunded_at), field("items", &BasicOrderRow::items));
    }
};
using OrderRow = BasicOrderRow<std::string, std::vector<OrderItemRow>>;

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
// get_sales_figures.
void register_sales_figures_commands(CommandTable& t);

}  // namespace zarvo
