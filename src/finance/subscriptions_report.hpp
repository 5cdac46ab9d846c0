// The subscriptions sold in a period with their sums and packages, and the members' standing
// as of today.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "finance/cash_report.hpp"
#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct SubscriptionsReport {
    std::vector<SubscriptionRow> rows;  // newest first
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

// One row per package (key: the package id, or "custom" without one), labelled with the
// name of its newest subscription or the default text, most subscriptions first and equal
// counts in key order. Fails with "Invalid amount" when a sum leaves the 64-bit range.
Result<std::vector<BreakdownRow>> collect_package_breakdown(const std::vector<SubscriptionRow>& newest_first);

// The statements of the report, for the benchmark to time as its floor: the rows (the
// shared subscription selection with ?1 from, ?2 to; a gender scope goes between the
// placeholder and the order) and the members' standing (?1 today's date).
struct SubscriptionsReportStatements {
    std::string rows_head;  // up to the gender scope
    std::string rows_order;
    std::string members;
};
const SubscriptionsReportStatements& subscriptions_report_statements();

Result<SubscriptionsReport> get_subscriptions_report(AppState& state, const std::string& token, std::int64_t from,
                                                     std::int64_t to, std::int64_t tz_offset);

}  // namespace zarvo
