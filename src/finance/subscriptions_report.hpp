// The subscriptions sold in a period with their sums and packages, and the members' standing
// as of today.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "finance/cash_report.hpp"
#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// The report. Its rows are held as their JSON text, written while they were read: a year of
// a big club's subscriptions is some 13 MB, too much to hold once as records and again as the reply.
struct SubscriptionsReport {
    JsonArrayText rows;  // SubscriptionRow, newest first
    std::int64_t count_new = 0;
    std::int64_t count_renewal = 0;
    std::int64_t gross = 0;
    std::int64_t discounts = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    std::int64_t outstanding = 0;  // total − paid over the sums, never below 0
    std::vector<BreakdownRow> by_package;
    std::int64_t active_members = 0;
    std::int64_t expired_members = 0;
    std::int64_t total_debts = 0;
    std::int64_t debtors = 0;

    static constexpr auto json_form() {
        return record_form("SubscriptionsReport", field("rows", &SubscriptionsReport::rows),
                           field("countNew", &SubscriptionsReport::count_new),
                           field("countRenewal", &SubscriptionsReport::count_renewal),
                           field("gross", &SubscriptionsReport::gross),
                           field("discounts", &SubscriptionsReport::discounts),
                           field("total", &SubscriptionsReport::total), field("paid", &SubscriptionsReport::paid),
                           field("outstanding", &SubscriptionsReport::outstanding),
                           field("byPackage", &SubscriptionsReport::by_package),
                           field("activeMembers", &SubscriptionsReport::active_members),
                           field("expiredMembers", &SubscriptionsReport::expired_members),
                           field("totalDebts", &SubscriptionsReport::total_debts),
                           field("debtors", &SubscriptionsReport::debtors));
    }
};

// The package breakdown of rows given newest first: one row per package (key: the package id,
// or "custom" without one), labelled with the name of its newest subscription or the default
// text, most subscriptions first and equal counts in key order.
class PackageBreakdown {
public:
    // False when the package's sum would leave the 64-bit range.
    bool add(const SubscriptionRowView& row);
    std::vector<BreakdownRow> take_rows() &&;

private:
    std::map<std::string, BreakdownRow, std::less<>> packages_;
};

// The statements of the report, for the benchmark to time as its floor: the rows (the
// shared subscription selection with ?1 from, ?2 to; a gender scope goes between the
// placeholder and the order) and the members' standing (?1 today's date).
struct SubscriptionsReportStatements {
    std::string rows_head;  // up to the gender scope
    std::string rows_order;
    std::string members;
};
const SubscriptionsReportStatements& subscriptions_report_statements();

// The report as the page receives it (`SubscriptionsReport`), written around its rows.
Result<JsonArrayText> get_subscriptions_report(AppState& state, const std::string& token, std::int64_t from,
                                               std::int64_t to, std::int64_t tz_offset);

}  // namespace zarvo
