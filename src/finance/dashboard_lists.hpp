// The dashboard's lists: members who need the desk's attention today, products running low,
// the month's best sellers and the running subscriptions by package.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "finance/dashboard.hpp"

namespace zarvo {

// Columns 1 to 4 of a breakdown row: key, label, amount, count.
BreakdownRow map_breakdown_row(const Statement& row);

// The instant before which a member's last visit puts a running subscription at risk:
// `at_risk_days` (at least one day) before now.
std::int64_t at_risk_cutoff(const Database& db, const DashboardBounds& bounds);

// "MM-DD" of a "YYYY-MM-DD" date: the birthdays list's parameter.
std::string month_and_day(const std::string& date);

constexpr std::size_t recent_checkins_limit = 12;

// The `recent_checkins_limit` latest visits of members in scope, newest first, each with its member.
Result<MemberList> query_recent_checkins(const Database& db, const DashboardListStatements& statements);

}  // namespace zarvo
