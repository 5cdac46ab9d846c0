// The product catalogue: adding, changing, archiving or deleting, and listing products.
#include <algorithm>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/row_columns.hpp"
#include "store/statements.hpp"
#include "store/store.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Both the form's new product and its edit go through the same rule, so an edit can never
// store what adding would refuse (a negative price would break the sale's discount range).
std::optional<Error> check_product(const Product& product) {
    // The name is trimmed only for this test, so a name of nothing but spaces is refused; both
    // callers trim it again when they store it. Zero and max_money_amount itself are allowed
    // prices.
    const bool valid = !trim_unicode(product.name).empty() && product.price >= 0 &&
                       product.price <= max_money_amount && money_in_range(product.cost_price) &&
                       quantity_in_range(product.stock_quantity) && quantity_in_range(product.min_stock_alert);
    if (valid) return std::nullopt;
    return fail(pick_text("بيانات المنتج غير صحيحة", "Invalid product details"));
}

// Refusals come in a fixed order: session, permission, then the product's own values, all before
// the first write. The caller's active and createdAt are ignored: a new product starts active and
// is stamped with the server's time.
Result<void> add_product(AppState& state, const std::string& token, const Product& product) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "inventory", "create")) return *denied;
    if (auto invalid = check_product(product)) return *invalid;
    Database& db = session->database();

    const std::int64_t now = now_ms();
    // A negative quantity that gets past the check is stored as zero, so -3 opens at 0 while 12
    // opens at 12.
    const std::int64_t opening = std::max<std::int64_t>(product.stock_quantity, 0);
    // The opening quantity and its ledger row go in together: the ledger always adds up to the stock.
    Transaction transaction(db);
    // Parameters run in table column order except active, which is the literal 1, so ?11 is the
    // creation time. The stock column takes the clamped opening, the same number the ledger row
    // below carries.
    db.execute("INSERT INTO products (id, name, category, price, cost_price, stock_quantity, min_stock_alert, "
               "tax_applicable, loyalty_points, barcode, active, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11)",
               product.id, trim_unicode(product.name), product.category, product.price, product.cost_price, opening,
               product.min_stock_alert, product.tax_applicable, product.loyalty_points,
               fold_optional_digits(product.barcode), now);
    // An opening of zero needs no movement, since a ledger with no rows already sums to 0. An
    // opening of 12 writes one 'initial' row of +12 at the product's cost price.
    if (opening > 0) {
        db.execute("INSERT INTO stock_movements (product_id, change, reason, unit_cost, note, user_id, created_at) "
                   "VALUES (?1, ?2, 'initial', ?3, NULL, ?4, ?5)",
                   product.id, opening, product.cost_price, session->user_id, now);
    }
    transaction.commit();
    // Written after the commit, so the entry is made only once the product and its opening row are
    // stored.
    write_audit(db, session->user_id, "create_product", "inventory", product.id, product.name);
    return done;
}

// Replaces every editable column at once, so the caller must send the whole product, not just what
// changed. Sending active as 1 also brings back a product that delete_product archived.
Result<void> update_product(AppState& state, const std::string& token, const Product& product) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "inventory", "edit")) return *denied;
    // The stock quantity is checked here too, though the update below does not store it: an
    // out-of-range one still refuses the edit.
    if (auto invalid = check_product(product)) return *invalid;
    Database& db = session->database();

    // The stock is left alone: it changes only through movements, which keep the ledger whole.
    const std::int64_t changed = db.execute(
        "UPDATE products SET name = ?1, category = ?2, price = ?3, cost_price = ?4, min_stock_alert = ?5, "
        "tax_applicable = ?6, loyalty_points = ?7, barcode = ?8, active = ?9 WHERE id = ?10",
        trim_unicode(product.name), product.category, product.price, product.cost_price, product.min_stock_alert,
        product.tax_applicable, product.loyalty_points, fold_optional_digits(product.barcode), product.active,
        product.id);
    // SQLite counts a matched row as changed even when the new values equal the old, so zero means
    // that no product has this id, not that the edit was empty.
    if (changed == 0) return fail(product_not_found_text());
    write_audit(db, session->user_id, "update_product", "inventory", product.id, product.name);
    return done;
}

// Removes a product for good only when no order line names it; otherwise it is archived and its
// row stays.
Result<void> delete_product(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "inventory", "delete")) return *denied;
    Database& db = session->database();

    // Asked first because an unknown id also has no sale lines: without this it would reach the
    // delete branch, remove nothing and still be audited as a deletion.
    auto exists = query_i64_checked(db, "SELECT COUNT(*) FROM products WHERE id = ?1", id);
    if (!exists) return exists.take_error();
    if (*exists == 0) return fail(product_not_found_text());
    // A failed count must not read as "never sold": that would delete a product old invoices name.
    auto sale_lines = query_i64_checked(db, "SELECT COUNT(*) FROM order_items WHERE product_id = ?1", id);
    if (!sale_lines) return sale_lines.take_error();

    // Lines of every order count, whatever its payment status, so a product whose only sale was
    // refunded is archived too. Its stock and movements stay as they were.
    if (*sale_lines > 0) {
        db.execute("UPDATE products SET active = 0 WHERE id = ?1", id);
    } else {
        // The movements and the product go in one transaction, so a failure between the two
        // deletes cannot leave a product whose stock has lost its ledger.
        Transaction transaction(db);
        db.execute("DELETE FROM stock_movements WHERE product_id = ?1", id);
        db.execute("DELETE FROM products WHERE id = ?1", id);
        transaction.commit();
    }
    // Archiving and deleting leave the same audit action, and the product's name is not recorded,
    // as only the id was read.
    write_audit(db, session->user_id, "delete_product", "inventory", id, std::nullopt);
    return done;
}

// Archived products are listed as well, after the active ones, because the statement sorts by
// active first.
Result<std::vector<Product>> get_products(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The till lists products for every seller; what they cost the club is for stock keepers.
    const bool show_cost = has_permission(*session, "inventory", "view");
    // A rolling window ending now, not thirty calendar days: a sale made 30 days and one hour ago
    // is already out.
    const std::int64_t since = now_ms() - 30 * ms_per_day;

    // The reader below takes columns by position, so it must change together with the select list
    // of products_listing. The time goes in last, as that statement's ?1.
    return query_rows(
        session->database(), store_sql::products_listing,
        [show_cost](const Statement& row) {
            Product product;
            product.id = column_text(row, 0);
            product.name = column_text(row, 1);
            product.category = column_optional_text(row, 2);
            product.price = column_int(row, 3);
            // Without the permission the cost is sent as 0, which the receiver cannot tell from a
            // real cost of 0.
            product.cost_price = show_cost ? column_int(row, 4) : 0;
            product.stock_quantity = column_int(row, 5);
            product.min_stock_alert = column_int(row, 6);
            product.tax_applicable = column_int(row, 7);
            product.loyalty_points = column_int(row, 8);
            product.barcode = column_optional_text(row, 9);
            product.active = column_int(row, 10);
            product.created_at = column_int(row, 11);
            // Units on completed orders only; the statement turns a product with no such sale into
            // 0.
            product.sold_30d = column_int(row, 12);
            return product;
        },
        since);
}

}  // namespace

void register_product_commands(CommandTable& t) {
    // The argument names stand in the order of the handler's parameters after state.
    t.add("add_product", add_product, {"token", "product"});
    t.add("update_product", update_product, {"token", "product"});
    t.add("delete_product", delete_product, {"token", "id"});
    t.add("get_products", get_products, {"token"});
}

}  // namespace zarvo
