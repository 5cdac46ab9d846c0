/*
 * Gathers the registration of the store's commands in one call and holds the quantity limit and
 * error texts they share.
 */
#include "store/commands.hpp"

#include "store/store.hpp"
#include "system/text.hpp"

namespace zarvo {

// Negative quantities pass too; check_cart sets its own lower limit of 1.
bool quantity_in_range(std::int64_t quantity) { return quantity >= -max_quantity && quantity <= max_quantity; }

std::string product_not_found_text() { return pick_text("منتج غير موجود", "Product not found"); }

std::string invalid_quantity_text() { return pick_text("الكمية غير صحيحة", "Invalid quantity"); }

void register_store_commands(CommandTable& t) {
    register_product_commands(t);
    register_stock_commands(t);
    register_checkout_commands(t);
    register_order_commands(t);
    register_inventory_report_commands(t);
    register_sales_figures_commands(t);

    // Checkout and refund_order change data, so neither belongs here.
    t.mark_reads({"get_products", "get_orders", "get_stock_movements", "get_inventory_report", "get_sales_figures"});
}

}  // namespace zarvo
