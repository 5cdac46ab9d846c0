// The store's reading statements, shared by its commands and by the benchmark that times them
// beside their SQL, so the two can never drift apart.
#pragma once

#include <cstdint>

namespace zarvo::store_sql {

inline constexpr std::int64_t max_listed_orders = 5000;
inline constexpr std::int64_t max_listed_movements = 3000;

// Every product with what sold of it since ?1. The sales are found from the orders' dates, then
// their lines: started from the lines, SQLite walked every line ever sold to look its order up.
inline constexpr const char* products_listing =
    "SELECT p.id, p.name, p.category, p.price, p.cost_price, p.stock_quantity, p.min_stock_alert, "
    "p.tax_applicable, p.loyalty_points, p.barcode, p.active, p.created_at, COALESCE(s.qty, 0) "
    "FROM products p LEFT JOIN (SELECT oi.product_id, SUM(oi.quantity) AS qty "
    "FROM orders o CROSS JOIN order_items oi ON oi.order_id = o.id "
    "WHERE o.created_at >= ?1 AND o.payment_status = 'completed' GROUP BY oi.product_id) s "
    "ON s.product_id = p.id ORDER BY p.active DESC, p.name ASC";

// One line per product for [?1, ?2). Sales are grouped once for the period and joined to every
// product; only the two movement sums are looked up per product, each one step down the
// (product, reason, time) index.
inline constexpr const char* inventory_lines =
    "SELECT p.id, p.name, p.category, p.stock_quantity, p.min_stock_alert, p.price, p.cost_price, "
    "COALESCE(s.qty, 0), COALESCE(s.amount, 0), COALESCE(s.cost, 0), "
    "COALESCE((SELECT SUM(change) FROM stock_movements m WHERE m.product_id = p.id AND m.reason = 'restock' "
    "AND m.created_at >= ?1 AND m.created_at < ?2), 0), "
    "COALESCE((SELECT -SUM(change) FROM stock_movements m WHERE m.product_id = p.id AND m.reason = 'damage' "
    "AND m.created_at >= ?1 AND m.created_at < ?2), 0), p.active "
    "FROM products p LEFT JOIN (SELECT oi.product_id, SUM(oi.quantity) AS qty, "
    "SUM(oi.quantity * oi.unit_price) AS amount, SUM(oi.quantity * oi.unit_cost) AS cost "
    "FROM orders o CROSS JOIN order_items oi ON oi.order_id = o.id "
    "WHERE o.created_at >= ?1 AND o.created_at < ?2 AND o.payment_status = 'completed' "
    "GROUP BY oi.product_id) s ON s.product_id = p.id "
    "ORDER BY COALESCE(s.qty, 0) DESC, p.name";

// The discounts and points given on the completed orders of [?1, ?2).
inline constexpr const char* completed_orders_discount =
    "SELECT COALESCE(SUM(discount_amount), 0) FROM orders "
    "WHERE created_at >= ?1 AND created_at < ?2 AND payment_status = 'completed'";

// Orders of [?1, ?2) whose status is ?3.
inline constexpr const char* orders_count_by_status =
    "SELECT COUNT(*) FROM orders WHERE created_at >= ?1 AND created_at < ?2 AND payment_status = ?3";

// The newest ?3 orders of [?1, ?2), with the member's gender last for the caller's scope. Ties
// in time go by row, so the lines below come in exactly this order.
inline constexpr const char* orders_listing =
    "SELECT o.id, o.member_id, m.full_name, o.customer_name, o.subtotal, o.tax_amount, o.discount_amount, "
    "o.total_amount, o.cost_total, o.loyalty_points_earned, o.loyalty_points_spent, o.payment_method, "
    "o.payment_status, o.note, u.full_name, o.created_at, o.refunded_at, m.gender "
    "FROM orders o LEFT JOIN members m ON m.id = o.member_id LEFT JOIN users u ON u.id = o.user_id "
    "WHERE o.created_at >= ?1 AND o.created_at < ?2 ORDER BY o.created_at DESC, o.rowid DESC LIMIT ?3";
inline constexpr int orders_listing_created_at = 15;

// The lines of the orders made in [?1, ?2), in the order list's own order, each order's lines
// in the order they were rung up: read side by side with the list, they are taken while they
// belong to the order at hand, and the lines of orders past the list's limit are never read.
// Both orders come straight from the (created_at) and (order_id) indexes, with no sorting.
inline constexpr const char* order_lines =
    "SELECT oi.order_id, oi.product_id, COALESCE(oi.product_name, p.name), oi.quantity, oi.unit_price, "
    "oi.unit_cost FROM order_items oi JOIN orders o ON o.id = oi.order_id "
    "LEFT JOIN products p ON p.id = oi.product_id "
    "WHERE o.created_at >= ?1 AND o.created_at < ?2 ORDER BY o.created_at DESC, o.rowid DESC, oi.id";

// The newest ?4 movements of [?1, ?2), of one product when ?3 is not empty.
inline constexpr const char* stock_movements_listing =
    "SELECT s.id, s.product_id, p.name, s.change, s.reason, s.unit_cost, s.note, s.ref_id, u.full_name, "
    "s.created_at FROM stock_movements s LEFT JOIN products p ON p.id = s.product_id "
    "LEFT JOIN users u ON u.id = s.user_id "
    "WHERE s.created_at >= ?1 AND s.created_at < ?2 AND (?3 = '' OR s.product_id = ?3) "
    "ORDER BY s.created_at DESC LIMIT ?4";

}  // namespace zarvo::store_sql
