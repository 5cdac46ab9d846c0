// The store's figures for a whole period: what the till took, what the goods earned, the days
// and the best sellers. The order list stops at its newest 5,000; these sums never do.
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "members/row_columns.hpp"
#include "store/store.hpp"
#include "system/amounts.hpp"

namespace zarvo {
namespace {

struct SalesDay {
    std::string date;
    std::int64_t amount = 0;

    static constexpr auto json_form() {
        return record_form("SalesDay", field("date", &SalesDay::date), field("amount", &SalesDay::amount));
    }
};

struct ProductSales {
    std::string product_id;
    std::string name;
    std::int64_t quantity = 0;
    std::int64_t sales = 0;
    std::int64_t cost = 0;
    std::int64_t profit = 0;

    static constexpr auto json_form() {
        return record_form("ProductSales", field("productId", &ProductSales::product_id),
                           field("name", &ProductSales::name), field("quantity", &ProductSales::quantity),
                           field("sales", &ProductSales::sales), field("cost", &ProductSales::cost),
                           field("profit", &ProductSales::profit));
    }
};

struct SalesFigures {
    std::int64_t orders = 0;
    std::int64_t invoices = 0;
    std::int64_t refunded = 0;
    std::int64_t refunded_amount = 0;
    std::int64_t total_sales = 0;
    std::int64_t tax = 0;
    std::int64_t discount = 0;
    std::int64_t items = 0;
    std::int64_t goods_sales = 0;
    std::int64_t cost = 0;
    std::int64_t profit = 0;
    std::int64_t average = 0;
    std::vector<SalesDay> days;
    std::vector<ProductSales> products;

    static constexpr auto json_form() {
        return record_form(
            "SalesFigures", field("orders", &SalesFigures::orders), field("invoices", &SalesFigures::invoices),
            field("refunded", &SalesFigures::refunded), field("refundedAmount", &SalesFigures::refunded_amount),
            field("totalSales", &SalesFigures::total_sales), field("tax", &SalesFigures::tax),
            field("discount", &SalesFigures::discount), field("items", &SalesFigures::items),
            field("goodsSales", &SalesFigures::goods_sales), field("cost", &SalesFigures::cost),
            field("profit", &SalesFigures::profit), field("average", &SalesFigures::average),
            field("days", &SalesFigures::days), field("products", &SalesFigures::products));
    }
};

// Every order of the period counts once, whatever its status; only completed ones are sales.
constexpr const char* order_totals_sql =
    "SELECT COUNT(*), "
    "COALESCE(SUM(payment_status = 'completed'), 0), "
    "COALESCE(SUM(CASE WHEN payment_status = 'completed' THEN total_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN payment_status = 'completed' THEN tax_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN payment_status = 'completed' THEN discount_amount ELSE 0 END), 0), "
    "COALESCE(SUM(payment_status <> 'completed'), 0), "
    "COALESCE(SUM(CASE WHEN payment_status <> 'completed' THEN total_amount ELSE 0 END), 0) "
    "FROM orders WHERE created_at >= ?1 AND created_at < ?2";

// The till's takings per local day, the day counted as every other report counts it.
constexpr const char* days_sql =
    "SELECT date(created_at / 1000 + ?3 * 60, 'unixepoch') AS day, SUM(total_amount) FROM orders "
    "WHERE created_at >= ?1 AND created_at < ?2 AND payment_status = 'completed' GROUP BY day ORDER BY day";

// One row per product sold, most units first. Equal quantities keep the order in which the
// newest-first list meets them; the name is the one on that first-met line (a lone MIN() makes
// SQLite take the bare column from the row that holds the minimum).
constexpr const char* products_sql =
    "WITH sold AS (SELECT oi.product_id AS product_id, COALESCE(oi.product_name, p.name, '') AS name, "
    "oi.quantity AS quantity, oi.quantity * oi.unit_price AS amount, oi.quantity * oi.unit_cost AS cost, "
    "ROW_NUMBER() OVER (ORDER BY o.created_at DESC, o.rowid DESC, oi.id) AS seen "
    "FROM orders o CROSS JOIN order_items oi ON oi.order_id = o.id LEFT JOIN products p ON p.id = oi.product_id "
    "WHERE o.created_at >= ?1 AND o.created_at < ?2 AND o.payment_status = 'completed') "
    "SELECT product_id, name, SUM(quantity), SUM(amount), SUM(cost), MIN(seen) AS first_seen FROM sold "
    "GROUP BY product_id ORDER BY SUM(quantity) DESC, first_seen";

// The average invoice as the screens round it: halves up.
std::int64_t rounded_average(std::int64_t total, std::int64_t count) {
    if (count <= 0) return 0;
    const __int128 twice = static_cast<__int128>(total) * 2 + count;
    const __int128 divisor = static_cast<__int128>(count) * 2;
    __int128 quotient = twice / divisor;
    if (twice % divisor != 0 && twice < 0) --quotient;
    return static_cast<std::int64_t>(quotient);
}

Result<SalesFigures> get_sales_figures(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                       std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"sales", "view"}, {"reports", "view"}})) return *denied;
    // No gender scope: the figures are the store's money and goods and name no member, as the
    // order list counts every sale and hides only who bought.
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    const Database& db = session->database();
    const UnmappedReads unmapped(db);  // a period's orders, read once

    SalesFigures figures;
    try {
        Statement totals = db.prepare(order_totals_sql);
        totals.bind_all(from, to);
        if (totals.step()) {
            figures.orders = column_int(totals, 0);
            figures.invoices = column_int(totals, 1);
            figures.total_sales = column_int(totals, 2);
            figures.tax = column_int(totals, 3);
            figures.discount = column_int(totals, 4);
            figures.refunded = column_int(totals, 5);
            figures.refunded_amount = column_int(totals, 6);
        }

        Statement days = db.prepare(days_sql);
        days.bind_all(from, to, tz_offset);
        while (days.step()) figures.days.push_back(SalesDay{column_text(days, 0), column_int(days, 1)});

        Statement products = db.prepare(products_sql);
        products.bind_all(from, to);
        const auto add = [](std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); };
        bool fits = true;
        while (products.step()) {
            ProductSales line{column_text(products, 0), column_text(products, 1), column_int(products, 2),
                              column_int(products, 3), column_int(products, 4), 0};
            fits = fits && !__builtin_sub_overflow(line.sales, line.cost, &line.profit) &&
                   add(figures.items, line.quantity) && add(figures.goods_sales, line.sales) &&
                   add(figures.cost, line.cost);
            figures.products.push_back(std::move(line));
        }
        // Profit is the goods at the prices they were sold for, less the discounts and points
        // the buyers were given, less what the goods cost. Tax is collected for the state and
        // is nobody's profit, so one sale reads the same here, in the best sellers and in the
        // inventory report.
        fits = fits && !__builtin_sub_overflow(figures.goods_sales, figures.discount, &figures.profit) &&
               !__builtin_sub_overflow(figures.profit, figures.cost, &figures.profit);
        if (!fits) return fail(invalid_amount_text());
    } catch (const DbError& error) {
        return fail(error.what());
    }
    figures.average = rounded_average(figures.total_sales, figures.invoices);
    return figures;
}

}  // namespace

void register_sales_figures_commands(CommandTable& t) {
    t.add("get_sales_figures", get_sales_figures, {"token", "from", "to", "tzOffset"});
}

}  // namespace zarvo
