// The dashboard's lists: members who need the desk's attention today, products running low,
// the month's best sellers and the running subscriptions by package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "finance/dashboard.hpp"

namespace zarvo {

struct SessionContext;

// The members and their last visit; every member list appends its own clause to this text
// after the caller's gender scope has been applied to it.
std::string_view dashboard_member_base();

// Ending from today to a week ahead, soonest first.
Result<MemberList> query_expiring_members(const Database& db, const std::string& scoped_base,
                                          const DashboardBounds& bounds);
// Ended in the last three days, latest first.
Result<MemberList> query_recently_expired_members(const Database& db, const std::string& scoped_base,
                                                  const DashboardBounds& bounds);
// A running subscription and no visit for `at_risk_days` (at least one day); never-seen first.
Result<MemberList> query_at_risk_members(const Database& db, const std::string& scoped_base,
                                         const DashboardBounds& bounds);
Result<MemberList> query_debtor_members(const Database& db, const std::string& scoped_base);
Result<MemberList> query_birthday_members(const Database& db, const std::string& scoped_base,
                                          const DashboardBounds& bounds);
Result<MemberList> query_recent_checkins(const SessionContext& session);
// Session packs with `low_sessions_alert` or fewer left on a running subscription.
Result<MemberList> query_low_session_members(const Database& db, const std::string& scoped_base,
                                             const DashboardBounds& bounds);

Result<std::vector<BreakdownRow>> query_low_stock(const Database& db);
Result<std::vector<BreakdownRow>> query_top_products(const Database& db, const DashboardBounds& bounds);
// The packages split statement for the session, with its gender scope.
std::string packages_split_sql(const SessionContext& session);

}  // namespace zarvo
