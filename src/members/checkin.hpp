// Checking a member in at the desk or the kiosk, and finding the member behind a scanned code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// A badge earned with a visit (visit streaks and badges).
struct NewBadge {
    std::string title;
    std::string emoji;

    static constexpr auto json_form() {
        return record_form("NewBadge", field("title", &NewBadge::title), field("emoji", &NewBadge::emoji));
    }
};

// The member's progress in the challenge in force today (club challenges).
struct ChallengeProgress {
    std::string title;
    std::int64_t progress = 0;
    std::int64_t target = 0;
    bool just_completed = false;

    static constexpr auto json_form() {
        return record_form("ChallengeProgress", field("title", &ChallengeProgress::title),
                           field("progress", &ChallengeProgress::progress),
                           field("target", &ChallengeProgress::target),
                           field("justCompleted", &ChallengeProgress::just_completed));
    }
};

struct CheckinResult {
    bool duplicate = false;  // inside the cool-down: not recorded again
    bool unfrozen = false;   // a running freeze was ended by this check-in
    std::optional<std::int64_t> sessions_left;  // absent: no session limit
    std::int64_t total_visits = 0;
    std::int64_t visits_this_month = 0;  // the last 30 days
    std::optional<std::int64_t> last_visit;  // the visit before this call
    std::int64_t streak_weeks = 0;
    std::vector<NewBadge> new_badges;
    std::optional<ChallengeProgress> challenge;

    static constexpr auto json_form() {
        return record_form("CheckinResult", field("duplicate", &CheckinResult::duplicate),
                           field("unfrozen", &CheckinResult::unfrozen),
                           field("sessionsLeft", &CheckinResult::sessions_left),
                           field("totalVisits", &CheckinResult::total_visits),
                           field("visitsThisMonth", &CheckinResult::visits_this_month),
                           field("lastVisit", &CheckinResult::last_visit),
                           field("streakWeeks", &CheckinResult::streak_weeks),
                           field("newBadges", &CheckinResult::new_badges),
                           field("challenge", &CheckinResult::challenge));
    }
};

Result<CheckinResult> log_checkin(AppState& state, const std::string& token, const std::string& member_id,
                                  const std::string& method);
Result<std::optional<Member>> get_member_by_qr(AppState& state, const std::string& token, const std::string& code);

}  // namespace zarvo
