#include "finance/subscriptions_report.hpp"

#include <algorithm>
#include <map>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "finance/commands.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Adds to a sum; false when the sum would leave the 64-bit range.
bool add_checked(std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

// The sums of the period's rows. False when one of them overflows.
bool add_row_sums(SubscriptionsReport& report, const SubscriptionRow& row) {
    ++(row.kind == "renewal" ? report.count_renewal : report.count_new);
    return add_checked(report.gross, row.base_price) && add_checked(report.discounts, row.discount) &&
           add_checked(report.total, row.total) && add_checked(report.paid, row.paid);
}

// Members whose subscription runs today or later, those whose ended before, the sum of the
// balances due and how many owe; one read of the members' columns for all four.
Result<void> add_member_standing(const Database& db, const SessionContext& session, SubscriptionsReport& report,
                                 const std::string& today) {
    try {
        Statement standing = db.prepare(scope_members_sql(session, subscriptions_report_statements().members));
        standing.bind_all(today);
        if (standing.step()) {
            report.active_members = standing.int64(0);
            report.expired_members = standing.int64(1);
            report.total_debts = standing.int64(2);
            report.debtors = standing.int64(3);
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return {};
}

}  // namespace

Result<std::vector<BreakdownRow>> collect_package_breakdown(const std::vector<SubscriptionRow>& newest_first) {
    std::map<std::string, BreakdownRow> packages;
    for (const SubscriptionRow& row : newest_first) {
        const std::string& key = row.package_id ? *row.package_id : std::string("custom");
        auto [entry, made] = packages.try_emplace(key);
        if (made) {
            entry->second.key = key;
            entry->second.label = row.package_name;
        }
        if (!add_checked(entry->second.amount, row.total)) return fail(invalid_amount_text());
        ++entry->second.count;
    }
    std::vector<BreakdownRow> rows;
    rows.reserve(packages.size());
    for (auto& [key, row] : packages) {
        if (!row.label) row.label = pick_text("اشتراك مخصص", "Custom subscription");
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BreakdownRow& a, const BreakdownRow& b) { return a.count > b.count; });
    return rows;
}

const SubscriptionsReportStatements& subscriptions_report_statements() {
    static const SubscriptionsReportStatements statements{
        std::string(subscription_row_select) + " WHERE s.created_at >= ?1 AND s.created_at < ?2",
        " ORDER BY s.created_at DESC",
        // Every column here is in the member list's covering index, so the rows beside their
        // photos are not read.
        "SELECT COALESCE(SUM(subscription_end_date >= ?1), 0), COALESCE(SUM(subscription_end_date < ?1), 0),\n"
        "       COALESCE(SUM(CASE WHEN remaining_amount > 0 THEN remaining_amount END), 0),\n"
        "       COALESCE(SUM(remaining_amount > 0), 0)\n"
        "  FROM members",
    };
    return statements;
}

Result<SubscriptionsReport> get_subscriptions_report(AppState& state, const std::string& token, std::int64_t from,
                                                     std::int64_t to, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "reports", "view")) return *denied;
    if (auto refused = check_report_period(from, to)) return *refused;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    const Database& db = session->database();
    const SubscriptionsReportStatements& statements = subscriptions_report_statements();

    SubscriptionsReport report;
    // A scoped user sees the subscriptions of that gender's members only, so those of a
    // member who no longer exists (no gender) drop out too.
    auto rows = query_subscription_rows(
        db, statements.rows_head + gender_filter_clause(*session, "m.gender") + statements.rows_order, from, to);
    if (!rows) return rows.take_error();
    report.rows = std::move(*rows);
    for (const SubscriptionRow& row : report.rows) {
        if (!add_row_sums(report, row)) return fail(invalid_amount_text());
    }
    std::int64_t outstanding = 0;
    if (__builtin_sub_overflow(report.total, report.paid, &outstanding)) return fail(invalid_amount_text());
    report.outstanding = std::max<std::int64_t>(0, outstanding);
    auto by_package = collect_package_breakdown(report.rows);
    if (!by_package) return by_package.take_error();
    report.by_package = std::move(*by_package);

    if (auto standing = add_member_standing(db, *session, report, date_from_ms(now_ms(), tz_offset)); !standing) {
        return standing.take_error();
    }
    return report;
}

void register_subscriptions_report_commands(CommandTable& t) {
    t.add("get_subscriptions_report", get_subscriptions_report, {"token", "from", "to", "tzOffset"});
}

}  // namespace zarvo
