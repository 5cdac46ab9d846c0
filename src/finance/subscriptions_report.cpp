#include "finance/subscriptions_report.hpp"

#include <algorithm>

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

// A new member's subscription is stored with the card fee in its total, what the member owes,
// but not in its price. The report counts whatever the total holds beyond the price after
// discount in the price as well, so "before discount" is never below the value after it while
// an unpaid fee still counts as outstanding. False when the price would leave the 64-bit range.
bool count_card_fee_in_price(SubscriptionRowView& row) {
    std::int64_t after_discount = 0;
    if (__builtin_sub_overflow(row.base_price, row.discount, &after_discount)) return true;
    std::int64_t fee = 0;
    if (__builtin_sub_overflow(row.total, std::max<std::int64_t>(0, after_discount), &fee) || fee <= 0) return true;
    return add_checked(row.base_price, fee);
}

// The sums of the period's rows. False when one of them overflows.
bool add_row_sums(SubscriptionsReport& report, const SubscriptionRowView& row) {
    ++(row.kind == "renewal" ? report.count_renewal : report.count_new);
    return add_checked(report.gross, row.base_price) && add_checked(report.discounts, row.discount) &&
           add_checked(report.total, row.total) && add_checked(report.paid, row.paid);
}

// Writes the period's rows into the report as they are read, with their sums and packages.
// The statement's texts are written straight from it, never copied into records.
Result<void> add_rows(const Database& db, const std::string& sql, std::int64_t from, std::int64_t to,
                      SubscriptionsReport& report) {
    JsonArrayWriter rows;
    PackageBreakdown packages;
    bool in_range = true;
    try {
        Statement statement = db.prepare(sql);
        statement.bind_all(from, to);
        while (in_range && statement.step()) {
            SubscriptionRowView row = read_subscription_row<std::string_view>(statement);
            in_range = count_card_fee_in_price(row) && add_row_sums(report, row) && packages.add(row);
            rows.add(row);
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    if (!in_range) return fail(invalid_amount_text());
    report.rows = std::move(rows).finish();
    report.by_package = std::move(packages).take_rows();
    return {};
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

bool PackageBreakdown::add(const SubscriptionRowView& row) {
    const std::string_view key = row.package_id ? *row.package_id : std::string_view("custom");
    auto entry = packages_.find(key);
    if (entry == packages_.end()) {
        entry = packages_.emplace(std::string(key), BreakdownRow{}).first;
        entry->second.key = std::string(key);
        if (row.package_name) entry->second.label = std::string(*row.package_name);
    }
    ++entry->second.count;
    return add_checked(entry->second.amount, row.total);
}

std::vector<BreakdownRow> PackageBreakdown::take_rows() && {
    std::vector<BreakdownRow> rows;
    rows.reserve(packages_.size());
    for (auto& [key, row] : packages_) {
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

Result<JsonArrayText> get_subscriptions_report(AppState& state, const std::string& token, std::int64_t from,
                                               std::int64_t to, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "reports", "view")) return *denied;
    if (auto refused = check_report_period(from, to)) return *refused;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    const Database& db = session->database();
    const UnmappedReads unmapped(db);  // a period's rows, read once
    const SubscriptionsReportStatements& statements = subscriptions_report_statements();

    SubscriptionsReport report;
    // A scoped user sees the subscriptions of that gender's members only, so those of a
    // member who no longer exists (no gender) drop out too.
    if (auto rows = add_rows(db, statements.rows_head + gender_filter_clause(*session, "m.gender") + statements.rows_order,
                             from, to, report);
        !rows) {
        return rows.take_error();
    }
    std::int64_t outstanding = 0;
    if (__builtin_sub_overflow(report.total, report.paid, &outstanding)) return fail(invalid_amount_text());
    report.outstanding = std::max<std::int64_t>(0, outstanding);
    if (auto standing = add_member_standing(db, *session, report, date_from_ms(now_ms(), tz_offset)); !standing) {
        return standing.take_error();
    }
    return json_text_around(report, &SubscriptionsReport::rows);
}

void register_subscriptions_report_commands(CommandTable& t) {
    t.add("get_subscriptions_report", get_subscriptions_report, {"token", "from", "to", "tzOffset"});
}

}  // namespace zarvo
