// What came into and went out of the cash drawer in a period, day by day and from what,
// and the records that the other finance reports reuse (`BreakdownRow`, `CashTotals`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// One group of a report breakdown.
struct BreakdownRow {
    std::string key;
    std::optional<std::string> label;  // a display name where the group has one (the user's name)
    std::int64_t amount = 0;
    std::int64_t count = 0;

    static constexpr auto json_form() {
        return record_form("BreakdownRow", field("key", &BreakdownRow::key), field("label", &BreakdownRow::label),
                           field("amount", &BreakdownRow::amount), field("count", &BreakdownRow::count));
    }
};

// One local calendar day of the report.
struct CashDayRow {
    std::string date;  // "YYYY-MM-DD"
    std::int64_t checkins = 0;
    std::int64_t unique_visitors = 0;
    std::int64_t new_members = 0;
    std::int64_t renewals = 0;
    std::int64_t subscription_income = 0;
    std::int64_t pos_income = 0;
    std::int64_t other_income = 0;
    std::int64_t refunds = 0;  // magnitudes of negative payments
    std::int64_t expenses = 0;
    std::int64_t income = 0;  // every payment, refunds subtracted
    std::int64_t net = 0;

    static constexpr auto json_form() {
        return record_form("CashDayRow", field("date", &CashDayRow::date), field("checkins", &CashDayRow::checkins),
                           field("uniqueVisitors", &CashDayRow::unique_visitors),
                           field("newMembers", &CashDayRow::new_members), field("renewals", &CashDayRow::renewals),
                           field("subscriptionIncome", &CashDayRow::subscription_income),
                           field("posIncome", &CashDayRow::pos_income),
                           field("otherIncome", &CashDayRow::other_income), field("refunds", &CashDayRow::refunds),
                           field("expenses", &CashDayRow::expenses), field("income", &CashDayRow::income),
                           field("net", &CashDayRow::net));
    }
};

// The figures of a whole period.
struct CashTotals {
    std::int64_t checkins = 0;
    std::int64_t unique_visitors = 0;  // members counted once over the period
    std::int64_t new_members = 0;
    std::int64_t renewals = 0;
    std::int64_t subscription_income = 0;
    std::int64_t pos_income = 0;
    std::int64_t other_income = 0;
    std::int64_t refunds = 0;
    std::int64_t expenses = 0;
    std::int64_t income = 0;
    std::int64_t net = 0;
    std::int64_t cash_income = 0;    // payments whose method is exactly "cash", refunds included
    std::int64_t cash_expenses = 0;  // expenses whose method is exactly "cash"
    std::int64_t expected_cash = 0;  // what the drawer should hold
    std::int64_t transactions = 0;   // payments only

    static constexpr auto json_form() {
        return record_form("CashTotals", field("checkins", &CashTotals::checkins),
                           field("uniqueVisitors", &CashTotals::unique_visitors),
                           field("newMembers", &CashTotals::new_members), field("renewals", &CashTotals::renewals),
                           field("subscriptionIncome", &CashTotals::subscription_income),
                           field("posIncome", &CashTotals::pos_income), field("otherIncome", &CashTotals::other_income),
                           field("refunds", &CashTotals::refunds), field("expenses", &CashTotals::expenses),
                           field("income", &CashTotals::income), field("net", &CashTotals::net),
                           field("cashIncome", &CashTotals::cash_income),
                           field("cashExpenses", &CashTotals::cash_expenses),
                           field("expectedCash", &CashTotals::expected_cash),
                           field("transactions", &CashTotals::transactions));
    }
};

// A report. The payment and expense lists are held as their JSON text, written while the
// rows were read: a year of a big club's payments is tens of megabytes, too much to hold
// once as records and again as the reply.
struct CashReport {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::optional<std::string> user_id;  // the user filter applied; absent: every user
    std::vector<CashDayRow> days;
    CashTotals totals;
    std::vector<BreakdownRow> by_method;
    std::vector<BreakdownRow> by_kind;
    std::vector<BreakdownRow> by_user;
    std::vector<BreakdownRow> expenses_by_category;
    JsonArrayText payments;  // PaymentRow, oldest first
    JsonArrayText expenses;  // ExpenseRow, oldest first

    static constexpr auto json_form() {
        return record_form("CashReport", field("from", &CashReport::from), field("to", &CashReport::to),
                           field("userId", &CashReport::user_id), field("days", &CashReport::days),
                           field("totals", &CashReport::totals), field("byMethod", &CashReport::by_method),
                           field("byKind", &CashReport::by_kind), field("byUser", &CashReport::by_user),
                           field("expensesByCategory", &CashReport::expenses_by_category),
                           field("payments", &CashReport::payments), field("expenses", &CashReport::expenses));
    }
};

// The local day number of an instant (days since 1970-01-01, rounded toward minus
// infinity) at `tz_offset_minutes` east of UTC; never overflows.
std::int64_t local_day_number(std::int64_t instant, std::int64_t tz_offset_minutes);

// The instant at which a local day begins, saturated at the ends of the 64-bit range.
std::int64_t local_day_start(std::int64_t day_number, std::int64_t tz_offset_minutes);

// "Invalid period" when `from` or `to` lies outside the years 0001 to 9999 (UTC), else nothing.
std::optional<Error> check_report_period(std::int64_t from, std::int64_t to);

// The statements the report runs: the payments, expenses, visits and subscriptions each bound
// as ?1 from, ?2 to, ?3 1 for one user's figures (else 0) and ?4 that user's id. The benchmark times these same texts as the report's floor.
struct CashReportStatements {
    std::string payments;
    std::string expenses;
    std::string visits;
    std::string subscriptions;
};
const CashReportStatements& cash_report_statements();

// Builds the report of [from, to) for one user or every user. Validates nothing: a reversed
// period gives an empty report. Fails with the database's text, or "Invalid amount" when a
// sum leaves the 64-bit range; no partial report.
Result<CashReport> build_cash_report(const Database& db, std::int64_t from, std::int64_t to,
                                     std::int64_t tz_offset_minutes, const std::optional<std::string>& user_id);

// The same report, read in chunks of whole local days (four at least) by `db` and `readers`
// (connections on the same file that see it as `db` does, see `report_readers`) side by side,
// each reader in a thread of its own; a period of under eight days is read on `db` alone. Every
// way gives the same report.
Result<CashReport> build_cash_report(const Database& db, std::span<const Database* const> readers, std::int64_t from,
                                     std::int64_t to, std::int64_t tz_offset_minutes,
                                     const std::optional<std::string>& user_id);
// With one reader, or none (nullptr).
Result<CashReport> build_cash_report(const Database& db, const Database* reader, std::int64_t from, std::int64_t to,
                                     std::int64_t tz_offset_minutes, const std::optional<std::string>& user_id);

// The report as the page receives it (`CashReport`), written around its payments.
Result<JsonArrayText> get_cash_report(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                      std::int64_t tz_offset, const std::optional<std::string>& user_id);

}  // namespace zarvo
