// Weekly visit streaks and the twelve achievement badges, computed from a member's visits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/result.hpp"

namespace zarvo {

class Database;

struct AchievementBadge {
    std::string key;
    std::string title;
    std::string emoji;
    std::string description;
    bool earned = false;
    std::int64_t progress = 0;  // the measure capped at the target
    std::int64_t target = 0;

    static constexpr auto json_form() {
        return record_form("AchievementBadge", field("key", &AchievementBadge::key),
                           field("title", &AchievementBadge::title), field("emoji", &AchievementBadge::emoji),
                           field("description", &AchievementBadge::description),
                           field("earned", &AchievementBadge::earned), field("progress", &AchievementBadge::progress),
                           field("target", &AchievementBadge::target));
    }
};

struct MemberAchievements {
    std::int64_t total_visits = 0;
    std::int64_t streak_weeks = 0;  // the current run of qualifying weeks
    std::int64_t best_streak = 0;
    std::int64_t min_visits_per_week = 0;
    std::int64_t this_week_visits = 0;
    std::vector<AchievementBadge> badges;  // the whole catalogue, in its order

    static constexpr auto json_form() {
        return record_form("MemberAchievements", field("totalVisits", &MemberAchievements::total_visits),
                           field("streakWeeks", &MemberAchievements::streak_weeks),
                           field("bestStreak", &MemberAchievements::best_streak),
                           field("minVisitsPerWeek", &MemberAchievements::min_visits_per_week),
                           field("thisWeekVisits", &MemberAchievements::this_week_visits),
                           field("badges", &MemberAchievements::badges));
    }
};

// Streaks and badges from the visit instants (ascending), the member's start and now, with weeks
// running Saturday to Friday at `offset_minutes` east of UTC. `min_visits_per_week` must be at
// least 1. Reads nothing; titles follow the language flag.
MemberAchievements evaluate_achievements(const std::vector<std::int64_t>& visits, std::int64_t member_start,
                                         std::int64_t now, std::int64_t offset_minutes,
                                         std::int64_t min_visits_per_week);

// The setting `streak_min_visits` (2 when unreadable), clamped into 1..7.
std::int64_t streak_min_visits(const Database& db);

// One member's achievements now. An unknown member has no visits and no badge; a database
// error is returned as its text.
Result<MemberAchievements> compute_member_achievements(const Database& db, std::string_view member_id,
                                                       std::int64_t offset_minutes);

}  // namespace zarvo
