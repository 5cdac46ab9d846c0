// Freezes: pausing a member's subscription for whole days, and the allowance per subscription.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// The longest single freeze, and the largest freeze allowance a package may give: ten years.
inline constexpr std::int64_t longest_freeze_days = 3'650;

struct FreezeRow {
    std::string id;
    std::string member_id;
    std::optional<std::string> member_name;
    std::string start_date;
    std::string end_date;
    std::int64_t days = 0;
    std::optional<std::string> reason;
    std::string status;  // "active", "scheduled", "completed" or "cancelled"
    std::optional<std::string> user_name;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("FreezeRow", field("id", &FreezeRow::id), field("memberId", &FreezeRow::member_id),
                           field("memberName", &FreezeRow::member_name), field("startDate", &FreezeRow::start_date),
                           field("endDate", &FreezeRow::end_date), field("days", &FreezeRow::days),
                           field("reason", &FreezeRow::reason), field("status", &FreezeRow::status),
                           field("userName", &FreezeRow::user_name), field("createdAt", &FreezeRow::created_at));
    }
};

struct FreezeSummary {
    std::int64_t max_days = 0;
    std::int64_t used_days = 0;
    std::int64_t remaining_days = 0;
    std::vector<FreezeRow> freezes;

    static constexpr auto json_form() {
        return record_form("FreezeSummary", field("maxDays", &FreezeSummary::max_days),
                           field("usedDays", &FreezeSummary::used_days),
                           field("remainingDays", &FreezeSummary::remaining_days),
                           field("freezes", &FreezeSummary::freezes));
    }
};

Result<Member> freeze_member(AppState& state, const std::string& token, const std::string& member_id,
                             const std::string& start_date, std::int64_t days,
                             const std::optional<std::string>& reason);
Result<void> unfreeze_member(AppState& state, const std::string& token, const std::string& freeze_id);
Result<std::vector<FreezeRow>> get_active_freezes(AppState& state, const std::string& token);
Result<FreezeSummary> get_member_freezes(AppState& state, const std::string& token, const std::string& member_id);

struct FreezeQuota {
    std::int64_t max_days = 0;
    std::int64_t used_days = 0;
};

// The member's allowance (the package's, else the setting `max_freeze_days`) and the days
// used since the newest subscription row. Never fails.
FreezeQuota freeze_quota(const Database& db, std::string_view member_id);

// Moves the member's end date and the newest subscription row's end date by `days`.
Result<void> shift_end_dates(Database& db, std::string_view member_id, std::int64_t days);

// Ends a running or scheduled freeze as of `end_date`: the days not used come off the member's
// end dates. The caller owns the transaction.
Result<void> end_freeze(Database& db, std::string_view freeze_id, std::string_view end_date);

// "The freeze doesn't exist or has already ended", in the current language.
std::string freeze_not_running_text();

}  // namespace zarvo
