// One line per product for a period: stock and its value now, what sold and earned, what came in
// and what was written off, with store-wide totals.
#include <limits>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "members/row_columns.hpp"
#include "store/statements.hpp"
#include "store/store.hpp"
#include "system/amounts.hpp"

namespace zarvo {
namespace {

// Units × price: 10,000,000 units at the highest price reach 10^19, past what 64 bits hold, and a
// store's total more. Within 64 bits it is written as the exact integer it always was; past them
// as the nearest double, which is all a number on the page holds anyway.
struct StockValue {
    __int128 amount = 0;

    bool fits_64_bits() const {
        return amount >= std::numeric_limits<std::int64_t>::min() && amount <= std::numeric_limits<std::int64_t>::max();
    }
};

}  // namespace

template <>
struct JsonCodec<StockValue> {
    static Json write(const StockValue& value) {
        if (value.fits_64_bits()) return static_cast<std::int64_t>(value.amount);
        return static_cast<double>(value.amount);
    }
    template <class Out>
    static void append(Out& out, const StockValue& value) {
        if (value.fits_64_bits()) {
            JsonCodec<std::int64_t>::append(out, static_cast<std::int64_t>(value.amount));
        } else {
            JsonCodec<double>::append(out, static_cast<double>(value.amount));
        }
    }
};

namespace {

struct InventoryLine {
    std::string product_id;
    std::string name;
    std::optional<std::string> category;
    std::int64_t stock = 0;
    std::int64_t min_stock = 0;
    std::int64_t price = 0;
    std::int64_t cost = 0;
    StockValue stock_value_cost;
    StockValue stock_value_price;
    std::int64_t sold_qty = 0;
    std::int64_t sales_amount = 0;
    std::int64_t profit = 0;
    std::int64_t restocked = 0;
    std::int64_t damaged = 0;
    bool active = false;

    static constexpr auto json_form() {
        return record_form(
            "InventoryLine", field("productId", &InventoryLine::product_id), field("name", &InventoryLine::name),
            field("category", &InventoryLine::category), field("stock", &InventoryLine::stock),
            field("minStock", &InventoryLine::min_stock), field("price", &InventoryLine::price),
            field("cost", &InventoryLine::cost), field("stockValueCost", &InventoryLine::stock_value_cost),
            field("stockValuePrice", &InventoryLine::stock_value_price), field("soldQty", &InventoryLine::sold_qty),
            field("salesAmount", &InventoryLine::sales_amount), field("profit", &InventoryLine::profit),
            field("restocked", &InventoryLine::restocked), field("damaged", &InventoryLine::damaged),
            field("active", &InventoryLine::active));
    }
};

struct InventoryReport {
    std::vector<InventoryLine> lines;
    StockValue total_stock_cost;
    StockValue total_stock_price;
    std::int64_t total_sales = 0;
    std::int64_t total_profit = 0;
    std::int64_t total_sold_qty = 0;
    std::int64_t low_stock = 0;
    std::int64_t out_of_stock = 0;
    std::int64_t orders_count = 0;
    std::int64_t refunds_count = 0;
    std::int64_t total_discount = 0;

    static constexpr auto json_form() {
        return record_form(
            "InventoryReport", field("lines", &InventoryReport::lines),
            field("totalStockCost", &InventoryReport::total_stock_cost),
            field("totalStockPrice", &InventoryReport::total_stock_price),
            field("totalSales", &InventoryReport::total_sales), field("totalProfit", &InventoryReport::total_profit),
            field("totalSoldQty", &InventoryReport::total_sold_qty), field("lowStock", &InventoryReport::low_stock),
            field("outOfStock", &InventoryReport::out_of_stock),
            field("ordersCount", &InventoryReport::orders_count),
            field("refundsCount", &InventoryReport::refunds_count),
            field("totalDiscount", &InventoryReport::total_discount));
    }
};

bool add_checked(std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

InventoryLine map_inventory_line(const Statement& row) {
    InventoryLine line;
    line.product_id = column_text(row, 0);
    line.name = column_text(row, 1);
    line.category = column_optional_text(row, 2);
    line.stock = column_int(row, 3);
    line.min_stock = column_int(row, 4);
    line.price = column_int(row, 5);
    line.cost = column_int(row, 6);
    line.sold_qty = column_int(row, 7);
    line.sales_amount = column_int(row, 8);
    line.restocked = column_int(row, 10);
    line.damaged = column_int(row, 11);
    line.active = column_int(row, 12) == 1;
    // Two 64-bit factors always fit in 128 bits.
    line.stock_value_cost.amount = static_cast<__int128>(line.stock) * line.cost;
    line.stock_value_price.amount = static_cast<__int128>(line.stock) * line.price;
    // Sales beyond 64 bits come only from rows written around the commands; they are reported as
    // a fault rather than wrapped into plausible numbers.
    if (__builtin_sub_overflow(line.sales_amount, column_int(row, 9), &line.profit)) {
        throw DbError(invalid_amount_text(), 0);
    }
    return line;
}

Result<InventoryReport> get_inventory_report(AppState& state, const std::string& token, std::int64_t from,
                                             std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"reports", "view"}, {"inventory", "view"}})) return *denied;
    const Database& db = session->database();

    auto lines = query_rows(db, store_sql::inventory_lines, map_inventory_line, from, to);
    if (!lines) return lines.take_error();
    InventoryReport report;
    report.lines = std::move(*lines);
    for (const InventoryLine& line : report.lines) {
        bool fits = add_checked(report.total_sales, line.sales_amount) &&
                    add_checked(report.total_profit, line.profit) &&
                    add_checked(report.total_sold_qty, line.sold_qty);
        // Archived goods are off the shelf: their sales count, their stock does not.
        if (line.active) {
            // Products within the commands' bounds never come near 128 bits; rows written around
            // them could.
            fits = fits && !__builtin_add_overflow(report.total_stock_cost.amount, line.stock_value_cost.amount,
                                                   &report.total_stock_cost.amount) &&
                   !__builtin_add_overflow(report.total_stock_price.amount, line.stock_value_price.amount,
                                           &report.total_stock_price.amount);
            if (line.stock <= 0) {
                ++report.out_of_stock;
            } else if (line.stock <= line.min_stock) {
                ++report.low_stock;
            }
        }
        if (!fits) return fail(invalid_amount_text());
    }
    // The lines earn at their own prices; the discounts and points given on the period's sales
    // come off the store's profit, so the total reads as the sales screens' profit does.
    auto discount = query_i64_checked(db, store_sql::completed_orders_discount, from, to);
    if (!discount) return discount.take_error();
    report.total_discount = *discount;
    if (__builtin_sub_overflow(report.total_profit, report.total_discount, &report.total_profit)) {
        return fail(invalid_amount_text());
    }
    report.orders_count = query_i64(db, store_sql::orders_count_by_status, from, to, std::string("completed"));
    report.refunds_count = query_i64(db, store_sql::orders_count_by_status, from, to, std::string("refunded"));
    return report;
}

}  // namespace

void register_inventory_report_commands(CommandTable& t) {
    t.add("get_inventory_report", get_inventory_report, {"token", "from", "to"});
}

}  // namespace zarvo
