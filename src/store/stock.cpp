// The stock ledger: changing a product's stock by hand, and listing every movement.
#include <string_view>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "store/statements.hpp"
#include "store/store.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// One movement of the ledger, written out while its statement row is read.
struct StockMovementView {
    std::int64_t id = 0;
    // The text fields are views, not copies: SQLite may reuse the column's memory at the next
    // step, so a movement must be written out before its statement moves on.
    std::string_view product_id;
    std::optional<std::string_view> product_name;  // absent once the product is deleted
    // Signed: positive adds to the stock, negative takes from it.
    std::int64_t change = 0;
    std::string_view reason;
    std::int64_t unit_cost = 0;
    std::optional<std::string_view> note;
    // Absent on the rows adjust_stock and add_product write, as neither fills this column.
    std::optional<std::string_view> ref_id;
    std::optional<std::string_view> user_name;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("StockMovementRow", field("id", &StockMovementView::id),
                           field("productId", &StockMovementView::product_id),
                           field("productName", &StockMovementView::product_name),
                           field("change", &StockMovementView::change), field("reason", &StockMovementView::reason),
                           field("unitCost", &StockMovementView::unit_cost), field("note", &StockMovementView::note),
                           field("refId", &StockMovementView::ref_id),
                           field("userName", &StockMovementView::user_name),
                           field("createdAt", &StockMovementView::created_at));
    }
};

// The words the inventory screen offers; anything else typed is a plain correction.
std::string stock_reason(const std::string& reason) {
    // The match is exact, so "Restock" is stored as "adjust" and will not update the cost price.
    // "initial" is not accepted either, which keeps that reason for add_product's opening row.
    if (reason == "adjust" || reason == "damage" || reason == "restock" || reason == "return_supplier") return reason;
    return "adjust";
}

// Applies a signed change to the stock, records it in the ledger and returns the new quantity.
// Every refusal below comes before the first write.
Result<std::int64_t> adjust_stock(AppState& state, const std::string& token, const std::string& product_id,
                                  std::int64_t change, const std::string& reason,
                                  const std::optional<std::int64_t>& unit_cost,
                                  const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "inventory", "edit")) return *denied;
    if (change == 0) return fail(pick_text("الكمية يجب ألا تكون صفرًا", "The quantity can't be zero"));
    if (!quantity_in_range(change)) return fail(invalid_quantity_text());
    if (unit_cost && !money_in_range(*unit_cost)) return fail(invalid_amount_text());
    Database& db = session->database();
    const std::string stored_reason = stock_reason(reason);

    // The quantity is read inside the same transaction as the writes that depend on it, and the
    // stock and its ledger row are committed together.
    Transaction transaction(db);
    Statement product = db.prepare("SELECT stock_quantity, cost_price FROM products WHERE id = ?1");
    product.bind_all(product_id);
    if (!product.step()) return fail(product_not_found_text());
    const std::int64_t current = column_int(product, 0);
    // A missing unit cost falls back to the product's present cost price, while an explicit 0 is
    // kept. With a cost price of 700, leaving it out records 700 and sending 0 records 0.
    const std::int64_t cost = unit_cost.value_or(column_int(product, 1));

    std::int64_t after = 0;
    // The overflow test comes first, so the limit is compared only with a valid sum. The limit
    // itself is allowed: 999,999,990 plus 10 passes, plus 11 is refused.
    if (__builtin_add_overflow(current, change, &after) || after > max_quantity) return fail(invalid_quantity_text());
    // Stock may be emptied but not overdrawn: from 3, a change of -3 leaves 0 and -4 is refused.
    if (after < 0) {
        return fail(pick_text("الكمية بعد التعديل لا يمكن أن تكون سالبة",
                              "The quantity after the change can't be negative"));
    }

    db.execute("UPDATE products SET stock_quantity = ?1 WHERE id = ?2", after, product_id);
    // Only goods received at a real price say what a unit costs now; a free sample does not.
    if (stored_reason == "restock" && cost >= 1) {
        db.execute("UPDATE products SET cost_price = ?1 WHERE id = ?2", cost, product_id);
    }
    // The ledger keeps the change, not the resulting level: going from 5 to 3 stores -2, so the
    // sum of the rows still equals the stock.
    db.execute("INSERT INTO stock_movements (product_id, change, reason, unit_cost, note, user_id, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
               product_id, change, stored_reason, cost, note, session->user_id, now_ms());
    transaction.commit();
    // The detail joins the stored reason and the signed change, as in "damage -2", so an unknown
    // reason shows here as "adjust".
    write_audit(db, session->user_id, "adjust_stock", "inventory", product_id,
                stored_reason + " " + std::to_string(change));
    return after;
}

// Lists the movements from `from` up to but not including `to`, newest first, writing each row to
// JSON as it is read.
Result<JsonArrayText> get_stock_movements(AppState& state, const std::string& token, std::int64_t from,
                                          std::int64_t to, const std::optional<std::string>& product_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"inventory", "view"}, {"reports", "view"}})) return *denied;

    try {
        Statement row = session->database().prepare(store_sql::stock_movements_listing);
        // No product becomes an empty string, which the statement reads as every product. Past
        // max_listed_movements the older rows of the period are left out, with nothing in the
        // answer to say so.
        row.bind_all(from, to, product_id.value_or(""), store_sql::max_listed_movements);
        JsonArrayWriter list;
        while (row.step()) {
            const auto optional = [&](int column) { return column_optional_as<std::string_view>(row, column); };
            // Filled by position: the fields of StockMovementView, these arguments and the columns
            // of stock_movements_listing share one order, so a change to one must be made in all
            // three.
            list.add(StockMovementView{column_int(row, 0), column_text_view(row, 1), optional(2), column_int(row, 3),
                                       column_text_view(row, 4), column_int(row, 5), optional(6), optional(7),
                                       optional(8), column_int(row, 9)});
        }
        return std::move(list).finish();
    } catch (const DbError& error) {
        // A read that fails midway returns only the error; the rows already written are dropped
        // with the list.
        return fail(error.what());
    }
}

}  // namespace

void register_stock_commands(CommandTable& t) {
    // These names must keep the order of adjust_stock's parameters after state, since the list
    // pairs them by place.
    t.add("adjust_stock", adjust_stock, {"token", "productId", "change", "reason", "unitCost", "note"});
    t.add("get_stock_movements", get_stock_movements, {"token", "from", "to", "productId"});
}

}  // namespace zarvo
