// The sales of a period with their lines, and taking a whole sale back.
#include <string_view>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "store/statements.hpp"
#include "store/store.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using OrderLineView = BasicOrderItemRow<std::string_view>;
using OrderView = BasicOrderRow<std::string_view, PrewrittenJson>;

// The list is written out as it is read: each order's lines are taken from the lines statement
// while they belong to it (both statements walk the orders in the same order), written into one
// reused buffer, and the order is written with them. Nothing of a row is kept past its writing.
Result<JsonArrayText> get_orders(AppState& state, const std::string& token, std::int64_t from, std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"sales", "view"}, {"reports", "view"}})) return *denied;
    const Database& db = session->database();
    const std::optional<std::string>& scope = session->gender_scope;

    try {
        Statement orders = db.prepare(store_sql::orders_listing);
        orders.bind_all(from, to, store_sql::max_listed_orders);
        Statement lines = db.prepare(store_sql::order_lines);
        lines.bind_all(from, to);
        bool line_waiting = false;
        bool lines_started = false;
        JsonArrayWriter list;
        std::string items;
        while (orders.step()) {
            const auto optional = [&](int column) { return column_optional_as<std::string_view>(orders, column); };
            OrderView order;
            order.id = column_text_view(orders, 0);
            // A sale to a member outside the caller's scope still counts as money and goods;
            // only who bought stays hidden.
            const std::optional<std::string_view> gender = optional(17);
            if (!scope || !gender || *gender == *scope) {
                order.member_id = optional(1);
                order.member_name = optional(2);
            }
            order.customer_name = optional(3);
            order.subtotal = column_int(orders, 4);
            order.tax_amount = column_int(orders, 5);
            order.discount_amount = column_int(orders, 6);
            order.total_amount = column_int(orders, 7);
            order.cost_total = column_int(orders, 8);
            order.loyalty_points_earned = column_int(orders, 9);
            order.loyalty_points_spent = column_int(orders, 10);
            order.payment_method = column_text_view(orders, 11);
            order.payment_status = column_text_view(orders, 12);
            order.note = optional(13);
            order.user_name = optional(14);
            order.created_at = column_int(orders, store_sql::orders_listing_created_at);
            order.refunded_at = column_optional_int(orders, 16);

            if (!lines_started) {
                line_waiting = lines.step();
                lines_started = true;
            }
            items.assign(1, '[');
            while (line_waiting && column_text_view(lines, 0) == order.id) {
                if (items.size() > 1) items += ',';
                JsonCodec<OrderLineView>::append(
                    items, OrderLineView{column_text_view(lines, 1), column_optional_as<std::string_view>(lines, 2),
                                         column_int(lines, 3), column_int(lines, 4), column_int(lines, 5)});
                line_waiting = lines.step();
            }
            items += ']';
            order.items = PrewrittenJson{items};
            list.add(order);
        }
        return std::move(list).finish();
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

struct RefundedOrder {
    std::optional<std::string> member_id;
    std::int64_t total_amount = 0;
    std::string payment_status;
    std::int64_t points_earned = 0;
    std::int64_t points_spent = 0;
    std::string payment_method;
};

struct RefundedLine {
    std::string product_id;
    std::int64_t quantity = 0;
    std::int64_t unit_cost = 0;
};

// Every line of the order, or a refusal: a refund that skipped an unreadable line would put
// back less than was sold while booking the whole amount as returned.
Result<std::vector<RefundedLine>> read_refund_lines(const Database& db, const std::string& order_id) {
    Statement lines = db.prepare("SELECT product_id, quantity, unit_cost FROM order_items WHERE order_id = ?1");
    lines.bind_all(order_id);
    std::vector<RefundedLine> read;
    while (lines.step()) {
        if (lines.column_type(0) != 3 /* SQLITE_TEXT */ || lines.column_type(1) != 1 /* SQLITE_INTEGER */ ||
            lines.column_type(2) != 1) {
            return fail(pick_text("فيه سطر في الفاتورة مش مقروء", "An invoice line can't be read"));
        }
        read.push_back(RefundedLine{lines.text(0), lines.int64(1), lines.int64(2)});
    }
    return read;
}

Result<void> refund_order(AppState& state, const std::string& token, const std::string& order_id,
                          const std::optional<std::string>& reason) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "sales", "refund")) return *denied;
    Database& db = session->database();
    const std::int64_t refunded_at = now_ms();

    Transaction transaction(db);
    RefundedOrder order;
    {
        Statement row = db.prepare(
            "SELECT member_id, total_amount, payment_status, loyalty_points_earned, loyalty_points_spent, "
            "payment_method FROM orders WHERE id = ?1");
        row.bind_all(order_id);
        if (!row.step()) return fail(pick_text("الفاتورة غير موجودة", "Invoice not found"));
        order = RefundedOrder{column_optional_text(row, 0), column_int(row, 1), column_text(row, 2),
                              column_int(row, 3),           column_int(row, 4), column_text(row, 5)};
    }
    if (order.payment_status == "refunded") {
        return fail(pick_text("تم استرجاع هذه الفاتورة من قبل", "This invoice was already refunded"));
    }
    if (order.member_id) {
        if (auto visible = ensure_member_visible(*session, *order.member_id); !visible) return visible.take_error();
    }
    auto lines = read_refund_lines(db, order_id);
    if (!lines) return lines.take_error();

    for (const RefundedLine& line : *lines) {
        db.execute("UPDATE products SET stock_quantity = stock_quantity + ?1 WHERE id = ?2", line.quantity,
                   line.product_id);
        db.execute("INSERT INTO stock_movements (product_id, change, reason, unit_cost, ref_id, note, user_id, "
                   "created_at) VALUES (?1, ?2, 'refund', ?3, ?4, ?5, ?6, ?7)",
                   line.product_id, line.quantity, line.unit_cost, order_id, reason, session->user_id, refunded_at);
    }
    if (order.member_id) {
        // The points the sale earned go, the points it spent come back; a member who has since
        // spent the earned points ends at 0 rather than in debt.
        db.execute("UPDATE members SET total_loyalty_points = MAX(0, total_loyalty_points - ?1 + ?2) WHERE id = ?3",
                   order.points_earned, order.points_spent, *order.member_id);
    }
    db.execute("UPDATE orders SET payment_status = 'refunded', refunded_at = ?1 WHERE id = ?2", refunded_at, order_id);
    record_payment(db, PaymentEntry{order.member_id, std::nullopt, "refund", -order.total_amount, order.payment_method,
                                    reason, order_id, session->user_id, refunded_at});
    transaction.commit();
    write_audit(db, session->user_id, "refund_order", "sales", order_id, reason);
    return done;
}

}  // namespace

void register_order_commands(CommandTable& t) {
    t.add("get_orders", get_orders, {"token", "from", "to"});
    t.add("refund_order", refund_order, {"token", "orderId", "reason"});
}

}  // namespace zarvo
