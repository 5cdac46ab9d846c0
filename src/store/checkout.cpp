// Selling a cart at the till: pricing, tax, discount and points, then one transaction that
// writes the order, takes the goods out of stock, moves the points and books the money.
#include <algorithm>
#include <map>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/members.hpp"
#include "members/row_columns.hpp"
#include "store/store.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The cart carries no price: price_lines reads it from the products table, so a caller can choose
// only what is sold and how many.
struct CartItem {
    std::string product_id;
    std::int64_t quantity = 0;

    static constexpr auto json_form() {
        return record_form("CartItem", field("productId", &CartItem::product_id),
                           field("quantity", &CartItem::quantity));
    }
};

// The discount and the points are requests, not final amounts: checkout cuts both down to what the
// sale and the member's balance allow. Points count only when a member is named.
struct CheckoutRequest {
    std::optional<std::string> member_id;
    std::optional<std::string> customer_name;
    std::vector<CartItem> items;
    std::int64_t discount = 0;
    std::int64_t loyalty_points_to_use = 0;
    std::optional<std::string> payment_method;
    std::optional<std::string> note;

    static constexpr auto json_form() {
        return record_form("CheckoutRequest", field("memberId", &CheckoutRequest::member_id),
                           field("customerName", &CheckoutRequest::customer_name),
                           field("items", &CheckoutRequest::items),
                           field_or_default("discount", &CheckoutRequest::discount),
                           field_or_default("loyaltyPointsToUse", &CheckoutRequest::loyalty_points_to_use),
                           field("paymentMethod", &CheckoutRequest::payment_method),
                           field("note", &CheckoutRequest::note));
    }
};

// What a sale adds up to before any of it is written.
struct SaleFigures {
    // taxable is the part of subtotal whose products carry the tax flag. Lines of 300 taxed and
    // 200 untaxed give a subtotal of 500 and a taxable of 300.
    std::int64_t subtotal = 0;
    std::int64_t cost_total = 0;
    std::int64_t taxable = 0;
};

// A product of two amounts that fits the money bound, or nothing.
std::optional<std::int64_t> bounded_product(std::int64_t a, std::int64_t b) {
    // Two 64-bit factors can't overflow 128 bits, so the bound is tested on the exact product
    // before it is narrowed.
    const __int128 product = static_cast<__int128>(a) * b;
    if (product > max_money_amount || product < -max_money_amount) return std::nullopt;
    return static_cast<std::int64_t>(product);
}

// On false the sum may already hold a wrapped or out-of-range value, so callers must drop it, as
// price_lines and checkout do by refusing the sale.
bool add_bounded(std::int64_t& sum, std::int64_t value) {
    return !__builtin_add_overflow(sum, value, &sum) && money_in_range(sum);
}

std::optional<Error> check_cart(const CheckoutRequest& req) {
    // A cart whose lines all ask for less than 1 counts as empty. Quantities 2 and 0 together pass
    // this test and are refused below as an invalid quantity.
    const bool has_goods = std::any_of(req.items.begin(), req.items.end(),
                                       [](const CartItem& item) { return item.quantity >= 1; });
    if (!has_goods) return fail(pick_text("السلة فارغة", "The cart is empty"));
    for (const CartItem& item : req.items) {
        if (item.quantity < 1 || item.quantity > max_quantity) return fail(invalid_quantity_text());
    }
    if (!money_in_range(req.discount)) return fail(invalid_amount_text());
    return std::nullopt;
}

// Two lines of one product draw on one shelf, so each product is held to the sum of its lines.
std::map<std::string, std::int64_t> wanted_per_product(const std::vector<CartItem>& items) {
    // A product's first line starts from 0, so lines of 3 and 4 of one product give 7.
    std::map<std::string, std::int64_t> wanted;
    for (const CartItem& item : items) wanted[item.product_id] += item.quantity;
    return wanted;
}

// Prices every line from the stored product, refusing what cannot be sold; fills `lines` in cart order.
Result<SaleFigures> price_lines(const Database& db, const std::vector<CartItem>& items,
                                std::vector<OrderItemRow>& lines) {
    // Nothing leaves stock until every line is priced, so each line is compared with its product's
    // whole wanted sum. With 5 in stock, two lines of 3 are refused at the first, since 6 are
    // wanted.
    const auto wanted = wanted_per_product(items);
    SaleFigures figures;
    Statement product =
        db.prepare("SELECT name, price, cost_price, stock_quantity, tax_applicable, active FROM products WHERE id = ?1");
    for (const CartItem& item : items) {
        // One prepared statement serves all lines, so it is reset before the next product id is
        // bound.
        product.reset();
        product.bind_all(item.product_id);
        if (!product.step()) return fail(product_not_found_text());
        const std::string name = column_text(product, 0);
        const std::int64_t price = column_int(product, 1);
        const std::int64_t cost = column_int(product, 2);
        const std::int64_t stock = column_int(product, 3);
        if (column_int(product, 5) == 0) {
            return fail(pick_text("المنتج \"" + name + "\" غير متاح للبيع",
                                  "The product \"" + name + "\" isn't available for sale"));
        }
        if (stock < wanted.at(item.product_id)) {
            const std::string left = std::to_string(stock);
            return fail(pick_text("الكمية المتاحة من \"" + name + "\" هي " + left + " فقط",
                                  "Only " + left + " of \"" + name + "\" available"));
        }
        const auto amount = bounded_product(item.quantity, price);
        const auto cost_amount = bounded_product(item.quantity, cost);
        // The order of the tests matters: both products are known to exist before they are
        // dereferenced, and taxable grows only for a product with the tax flag set.
        if (!amount || !cost_amount || !add_bounded(figures.subtotal, *amount) ||
            !add_bounded(figures.cost_total, *cost_amount) ||
            (column_int(product, 4) == 1 && !add_bounded(figures.taxable, *amount))) {
            return fail(invalid_amount_text());
        }
        // Name, price and cost are copied into the line, so the order keeps the values of the
        // moment of sale when the product is edited later. A refund reads the unit cost back from
        // there.
        lines.push_back(OrderItemRow{item.product_id, name, item.quantity, price, cost});
    }
    return figures;
}

// The next free "ORD-" id from this millisecond on: two sales in one millisecond both go through.
std::string free_order_id(const Database& db, std::int64_t millisecond) {
    // Tries one id after another until no order has it: with ORD-1000 and ORD-1001 taken, a sale
    // at 1000 becomes ORD-1002. The number can therefore run ahead of the order's created_at.
    Statement taken = db.prepare("SELECT 1 FROM orders WHERE id = ?1");
    while (true) {
        std::string id = "ORD-" + std::to_string(millisecond);
        taken.reset();
        taken.bind_all(id);
        if (!taken.step()) return id;
        ++millisecond;
    }
}

// Settles every figure before writing anything: each refusal returns ahead of the first INSERT.
// Keep new checks above that point. The order is filled in step by step, and the same object
// supplies the written rows and the answer.
Result<OrderRow> checkout(AppState& state, const std::string& token, const CheckoutRequest& req) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "pos", "create")) return *denied;
    if (auto refused = check_cart(req)) return *refused;
    if (req.member_id) {
        if (auto visible = ensure_member_visible(*session, *req.member_id); !visible) return visible.take_error();
    }
    Database& db = session->database();

    // Settings are forced into a usable range: a tax of 150 counts as 100, and a negative earning
    // rate as 0.
    const std::int64_t tax_percent = std::clamp<std::int64_t>(get_numeric_setting(db, "tax_percent", 0), 0, 100);
    const std::int64_t earn_per_100 = std::max<std::int64_t>(get_numeric_setting(db, "loyalty_points_per_100_currency", 10), 0);
    // At least 1, because the points are divided by it below.
    const std::int64_t points_per_unit =
        std::max<std::int64_t>(get_numeric_setting(db, "loyalty_points_per_currency_unit", 10), 1);

    OrderRow order;
    order.member_id = req.member_id;
    order.customer_name = req.customer_name;
    order.payment_method = normalize_payment_method(req.payment_method.value_or("cash"));
    order.payment_status = "completed";
    order.note = req.note;
    order.user_name = session->full_name;

    // Opened before the prices, stock and points are read, so those reads and the writes that rest
    // on them belong to one transaction.
    Transaction transaction(db);
    order.id = free_order_id(db, now_ms());
    order.created_at = now_ms();

    auto figures = price_lines(db, req.items, order.items);
    if (!figures) return figures.take_error();
    order.subtotal = figures->subtotal;
    order.cost_total = figures->cost_total;
    // Tax is charged on the taxable goods before any discount, cut to whole units.
    order.tax_amount = figures->taxable * tax_percent / 100;
    std::int64_t gross = order.subtotal;
    if (!add_bounded(gross, order.tax_amount)) return fail(invalid_amount_text());
    // A negative discount becomes 0 and one above the gross becomes the gross, so what is left to
    // pay can't fall below 0. The inner max keeps the upper limit from going under the lower,
    // which std::clamp does not allow.
    const std::int64_t discount = std::clamp<std::int64_t>(req.discount, 0, std::max<std::int64_t>(gross, 0));

    std::int64_t points_value = 0;
    if (req.member_id) {
        Statement member = db.prepare("SELECT full_name, total_loyalty_points FROM members WHERE id = ?1");
        member.bind_all(*req.member_id);
        if (!member.step()) return fail(member_not_found_text());
        order.member_name = column_text(member, 0);
        if (req.loyalty_points_to_use >= 1) {
            // Points never buy more than what is left to pay.
            const __int128 payable_points = static_cast<__int128>(gross - discount) * points_per_unit;
            // The smallest of the points asked for, the member's balance and what the remaining
            // amount is worth in points; 128 bits hold that last product.
            const __int128 cap = std::min<__int128>({req.loyalty_points_to_use, column_int(member, 1), payable_points});
            // Only whole currency units are bought. At 10 points a unit, a cap of 57 gives a value
            // of 5 and spends 50 points; the other 7 stay with the member. A negative balance
            // gives 0.
            points_value = static_cast<std::int64_t>(std::max<__int128>(cap, 0) / points_per_unit);
            order.loyalty_points_spent = points_value * points_per_unit;
        }
    }
    // The stored discount joins both reductions: gross 330, discount 30 and points worth 5 give a
    // discount_amount of 35 and a total of 295.
    order.discount_amount = discount + points_value;
    order.total_amount = std::max<std::int64_t>(gross - order.discount_amount, 0);
    if (req.member_id) {
        // Points are earned on what is really paid, rounded down: a total of 295 at 10 per 100
        // earns 29.
        const __int128 earned = static_cast<__int128>(order.total_amount) * earn_per_100 / 100;
        if (earned > max_money_amount) return fail(invalid_amount_text());
        order.loyalty_points_earned = static_cast<std::int64_t>(earned);
    }

    // The points earned and spent are stored with the order because refund_order reads them back
    // to reverse them.
    db.execute("INSERT INTO orders (id, member_id, total_amount, tax_amount, discount_amount, loyalty_points_earned, "
               "loyalty_points_spent, payment_status, created_at, subtotal, cost_total, payment_method, user_id, "
               "customer_name, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'completed', ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
               order.id, order.member_id, order.total_amount, order.tax_amount, order.discount_amount,
               order.loyalty_points_earned, order.loyalty_points_spent, order.created_at, order.subtotal,
               order.cost_total, order.payment_method, session->user_id, order.customer_name, order.note);
    for (const OrderItemRow& line : order.items) {
        db.execute("INSERT INTO order_items (order_id, product_id, quantity, unit_price, unit_cost, product_name) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   order.id, line.product_id, line.quantity, line.unit_price, line.unit_cost, line.product_name);
        // Each line takes its own quantity, so two lines of one product together remove the sum
        // that price_lines checked.
        db.execute("UPDATE products SET stock_quantity = stock_quantity - ?1 WHERE id = ?2", line.quantity,
                   line.product_id);
        // The change is negative for goods going out; a refund writes the same quantity as
        // positive.
        db.execute("INSERT INTO stock_movements (product_id, change, reason, unit_cost, ref_id, user_id, created_at) "
                   "VALUES (?1, ?2, 'sale', ?3, ?4, ?5, ?6)",
                   line.product_id, -line.quantity, line.unit_cost, order.id, session->user_id, order.created_at);
    }
    if (req.member_id) {
        db.execute("UPDATE members SET total_loyalty_points = MAX(0, total_loyalty_points + ?1 - ?2) WHERE id = ?3",
                   order.loyalty_points_earned, order.loyalty_points_spent, *req.member_id);
    }
    // The stored member name goes before the customer name sent with the request.
    const OptText payer = order.member_name ? order.member_name : order.customer_name;
    // Booked before the commit, so the order and its money entry are saved together. A refund
    // books the same total as negative.
    record_payment(db, PaymentEntry{order.member_id, payer, "pos", order.total_amount, order.payment_method,
                                    std::nullopt, order.id, session->user_id, order.created_at});
    transaction.commit();
    // Written after the commit, so the audit names only sales that went through.
    write_audit(db, session->user_id, "checkout", "pos", order.id, std::to_string(order.total_amount));
    return order;
}

}  // namespace

// The names stand for checkout's parameters after the state, in their order.
void register_checkout_commands(CommandTable& t) { t.add("checkout", checkout, {"token", "req"}); }

}  // namespace zarvo
