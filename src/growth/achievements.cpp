// Visit streaks and achievement badges. Nothing is stored: every answer is worked out again from
// the member's visits, so deleting a visit or changing the weekly minimum shows at once.
#include "growth/achievements.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "growth/growth.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t minutes_per_day = 24 * 60;
// 1970-01-03, day 2, was a Saturday: weeks are counted from it.
constexpr std::int64_t first_saturday = 2;
// Strictly before this minute of the local day: a visit at 07:59 (479) is early, one at 08:00
// (480) is not. One at 00:30 is early too, since the count starts at midnight.
constexpr std::int64_t early_before_minute = 8 * 60;
// Inclusive: a visit at 21:00 exactly (1260) counts as a night visit, and so does any up to 23:59.
constexpr std::int64_t night_from_minute = 21 * 60;
// Compared with the exact time since the member's start, while the badge's own target of 365 only
// feeds its progress. Change both together.
constexpr std::int64_t loyal_after_ms = 365 * ms_per_day;

// The figure a badge is held against; a new value also needs its case in the switch of
// evaluate_achievements.
enum class Measure { total_visits, best_streak, early_visits, night_visits, days_as_member };

// One badge as fixed data. Both languages are kept side by side, and the choice between them is
// made on each evaluation.
struct BadgeDefinition {
    std::string_view key;
    std::string_view emoji;
    std::string_view title_ar;
    std::string_view title_en;
    std::string_view description_ar;
    std::string_view description_en;
    Measure measure;
    // Reaching it earns the badge, except for days_as_member, and it is also the cap of the
    // reported progress.
    std::int64_t target;
};

// The order here is the order of every answer. The array size must match the list: a missing entry
// would be filled with an empty key and target 0, which counts as earned by everyone.
constexpr std::array<BadgeDefinition, 12> badge_catalogue{{
    {"v10", "🥉", "البداية القوية", "Strong start", "10 زيارات", "10 visits", Measure::total_visits, 10},
    {"v25", "🥈", "منتظم", "Regular", "25 زيارة", "25 visits", Measure::total_visits, 25},
    {"v50", "🥇", "مقاتل", "Fighter", "50 زيارة", "50 visits", Measure::total_visits, 50},
    {"v100", "💯", "نادي المية", "The 100 club", "100 زيارة", "100 visits", Measure::total_visits, 100},
    {"v250", "🏆", "أسطورة", "Legend", "250 زيارة", "250 visits", Measure::total_visits, 250},
    {"v500", "👑", "أيقونة الزارفو", "Zarvo icon", "500 زيارة", "500 visits", Measure::total_visits, 500},
    {"s4", "🔥", "شهر نار", "Month on fire", "4 أسابيع ورا بعض من غير ما يقطع", "4 weeks in a row without a break",
     Measure::best_streak, 4},
    {"s12", "⚡", "3 شهور التزام", "3 months committed", "12 أسبوع ورا بعض", "12 weeks in a row",
     Measure::best_streak, 12},
    {"s26", "💎", "نص سنة حديد", "Half a year of iron", "26 أسبوع ورا بعض", "26 weeks in a row",
     Measure::best_streak, 26},
    {"early", "🌅", "صاحي بدري", "Early riser", "20 تمرينة قبل 8 الصبح", "20 workouts before 8 AM",
     Measure::early_visits, 20},
    {"night", "🦉", "بومة الزارفو", "Zarvo night owl", "20 تمرينة بعد 9 بالليل", "20 workouts after 9 PM",
     Measure::night_visits, 20},
    // The military medal followed by the emoji variation selector.
    {"loyal", "\U0001F396\uFE0F", "عِشرة سنة", "A year together", "سنة كاملة معانا", "A full year with us",
     Measure::days_as_member, 365},
}};

// The badge never announced at check-in: it comes with time, not with a visit.
constexpr std::string_view loyal_key = "loyal";

// An instant as the club's clock shows it: the week number counted from the first Saturday,
// negative before it, and the minute within the day, 0 to 1439.
struct LocalMoment {
    std::int64_t week;
    std::int64_t minute_of_day;
};

// Dividing first keeps any instant and any day-sized offset clear of overflow.
LocalMoment local_moment(std::int64_t instant, std::int64_t offset_minutes) {
    const std::int64_t minute = instant / ms_per_minute + offset_minutes;
    // Rounded down, not towards zero, so an instant before 1970 keeps a valid minute: minute -1
    // falls on day -1 at minute 1439.
    const std::int64_t day = floor_div(minute, minutes_per_day);
    // Days 2 to 8, Saturday to Friday, give week 0 and day 9 gives week 1; days 0 and 1 give week
    // -1.
    return {floor_div(day - first_saturday, 7), minute - day * minutes_per_day};
}

// The longest run of consecutive week numbers among the ascending qualifying weeks.
std::int64_t longest_run(const std::vector<std::int64_t>& weeks) {
    std::int64_t best = 0;
    std::int64_t run = 0;
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        // A gap starts a new run at 1: weeks 5, 6, 8 give runs 1, 2, 1, so the best is 2. Without
        // weeks the loop is skipped and the answer is 0.
        run = (i > 0 && weeks[i] == weeks[i - 1] + 1) ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

// Oldest first. The callers rely on that order: the front is taken as the first visit and the back
// as the latest. A database error is thrown to them.
std::vector<std::int64_t> member_visits(const Database& db, std::string_view member_id) {
    std::vector<std::int64_t> visits;
    Statement statement = db.prepare("SELECT timestamp FROM attendance_logs WHERE member_id = ?1 ORDER BY timestamp");
    statement.bind_all(member_id);
    while (statement.step()) visits.push_back(statement.int64(0));
    return visits;
}

// `created_at` when it is set; nothing when it is 0, NULL or the member row is missing.
std::optional<std::int64_t> recorded_member_start(const Database& db, std::string_view member_id) {
    Statement statement = db.prepare("SELECT COALESCE(created_at, 0) FROM members WHERE id = ?1");
    statement.bind_all(member_id);
    if (!statement.step()) return std::nullopt;
    const std::int64_t created_at = statement.int64(0);
    // A negative value is treated as unset too.
    if (created_at <= 0) return std::nullopt;
    return created_at;
}

// Without a recorded start the member counts from the first visit, or from now.
std::int64_t member_start(std::optional<std::int64_t> recorded, const std::vector<std::int64_t>& visits,
                          std::int64_t now) {
    if (recorded) return *recorded;
    return visits.empty() ? now : visits.front();
}

// Either permission is enough. The offset and the member's visibility are checked before any visit
// is read.
Result<MemberAchievements> get_member_achievements(AppState& state, const std::string& token,
                                                   const std::string& member_id,
                                                   const std::optional<std::int64_t>& tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"members", "view"}, {"checkin", "view"}})) return *denied;
    const std::int64_t offset = tz_offset.value_or(club_offset_minutes);
    if (auto refused = check_tz_offset(offset)) return *refused;
    // An id that names nobody passes and keeps its zero answer.
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    return compute_member_achievements(session->database(), member_id, offset);
}

}  // namespace

// One pass sorts the visits into local weeks and counts early and night ones; both streaks then
// come from the weekly counts, and the badges from all of these.
MemberAchievements evaluate_achievements(const std::vector<std::int64_t>& visits, std::int64_t member_start,
                                         std::int64_t now, std::int64_t offset_minutes,
                                         std::int64_t min_visits_per_week) {
    // Ordered by week, because longest_run needs its weeks ascending.
    std::map<std::int64_t, std::int64_t> visits_by_week;
    std::int64_t early_visits = 0;
    std::int64_t night_visits = 0;
    for (const std::int64_t visit : visits) {
        const LocalMoment moment = local_moment(visit, offset_minutes);
        ++visits_by_week[moment.week];
        if (moment.minute_of_day < early_before_minute) ++early_visits;
        if (moment.minute_of_day >= night_from_minute) ++night_visits;
    }
    // A week without visits has no entry and never qualifies, which is what ends the walk back
    // through the streak below.
    const auto qualifies = [&](std::int64_t week) {
        const auto found = visits_by_week.find(week);
        return found != visits_by_week.end() && found->second >= min_visits_per_week;
    };

    MemberAchievements result;
    result.total_visits = static_cast<std::int64_t>(visits.size());
    result.min_visits_per_week = min_visits_per_week;
    const std::int64_t this_week = local_moment(now, offset_minutes).week;
    if (const auto found = visits_by_week.find(this_week); found != visits_by_week.end()) {
        result.this_week_visits = found->second;
    }
    // A week still under way does not break the streak: it counts once it qualifies.
    for (std::int64_t week = qualifies(this_week) ? this_week : this_week - 1; qualifies(week); --week) {
        // With a minimum of 2 and weekly counts of 2, 3 and then 1 in the running week, the walk
        // starts at last week and the streak is 2. A second visit this week makes it 3.
        ++result.streak_weeks;
    }
    std::vector<std::int64_t> qualifying_weeks;
    for (const auto& [week, count] : visits_by_week) {
        if (count >= min_visits_per_week) qualifying_weeks.push_back(week);
    }
    result.best_streak = std::max(longest_run(qualifying_weeks), result.streak_weeks);

    std::int64_t membership_ms = 0;
    // The difference can only overflow upwards when the start is negative, so it becomes the
    // largest value; otherwise it overflowed downwards and counts as no time at all.
    if (__builtin_sub_overflow(now, member_start, &membership_ms)) {
        membership_ms = member_start < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    }
    // A start later than now gives 0 days, not a negative number.
    const std::int64_t days_as_member = std::max<std::int64_t>(membership_ms / ms_per_day, 0);

    for (const BadgeDefinition& badge : badge_catalogue) {
        std::int64_t measure = 0;
        switch (badge.measure) {
            case Measure::total_visits: measure = result.total_visits; break;
            case Measure::best_streak: measure = result.best_streak; break;
            case Measure::early_visits: measure = early_visits; break;
            case Measure::night_visits: measure = night_visits; break;
            case Measure::days_as_member: measure = days_as_member; break;
        }
        // A year is measured in milliseconds, not in whole days.
        const bool earned = badge.measure == Measure::days_as_member ? membership_ms >= loyal_after_ms : measure >= badge.target;
        // Unearned badges are added as well, so each keeps its catalogue position. With 12 visits
        // the first badge shows 10 of 10 and the second 12 of 25.
        result.badges.push_back({std::string(badge.key), pick_text(badge.title_ar, badge.title_en),
                                 std::string(badge.emoji), pick_text(badge.description_ar, badge.description_en),
                                 earned, std::clamp<std::int64_t>(measure, 0, badge.target), badge.target});
    }
    return result;
}

std::int64_t streak_min_visits(const Database& db) {
    // A stored 0 becomes 1, the least evaluate_achievements accepts, and a stored 20 becomes 7.
    return std::clamp<std::int64_t>(get_numeric_setting(db, "streak_min_visits", 2), 1, 7);
}

Result<MemberAchievements> compute_member_achievements(const Database& db, std::string_view member_id,
                                                       std::int64_t offset_minutes) {
    try {
        const std::vector<std::int64_t> visits = member_visits(db, member_id);
        const std::optional<std::int64_t> recorded_start = recorded_member_start(db, member_id);
        const std::int64_t minimum = streak_min_visits(db);
        // Read once and used for both the fallback start and the evaluation, so a member with
        // neither start nor visits has a membership of exactly zero.
        const std::int64_t now = now_ms();
        return evaluate_achievements(visits, member_start(recorded_start, visits, now), now, offset_minutes, minimum);
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

// Evaluates the history with and without its latest visit; badges earned only with it are new. The
// visit must therefore be stored before the call. When `counted` is false only the streak is
// filled in.
CheckinBadges checkin_achievements(const Database& db, std::string_view member_id, bool counted) noexcept {
    CheckinBadges answer;
    try {
        auto current = compute_member_achievements(db, member_id, club_offset_minutes);
        if (!current) return answer;
        answer.streak_weeks = current->streak_weeks;
        if (!counted) return answer;

        // The state before this visit: the same history without its latest visit.
        std::vector<std::int64_t> visits;
        // Caught here so that the streak already found is still returned.
        try {
            visits = member_visits(db, member_id);
        } catch (const DbError&) {
            return answer;
        }
        // Removing the last element of an empty vector would be undefined behaviour.
        if (visits.empty()) return answer;
        std::optional<std::int64_t> recorded_start;
        // A failed read is passed over: the start affects only the loyal badge, which is not
        // announced here.
        try {
            recorded_start = recorded_member_start(db, member_id);
        } catch (const DbError&) {
        }
        // Worked out before the latest visit is removed, so a member with a single visit still has
        // one to start from. The 0 is never used, as the list is not empty.
        const std::int64_t start = member_start(recorded_start, visits, 0);
        const std::int64_t minimum = streak_min_visits(db);
        const std::int64_t now = now_ms();
        // On the tenth visit nine remain, so the ten-visit badge is earned now but not before. A
        // streak badge can appear likewise, when this visit brings the week up to the minimum.
        visits.pop_back();
        const MemberAchievements before = evaluate_achievements(visits, start, now, club_offset_minutes, minimum);

        // Both lists come from the same catalogue in the same order, so equal indexes mean the
        // same badge.
        for (std::size_t i = 0; i < current->badges.size(); ++i) {
            const AchievementBadge& badge = current->badges[i];
            if (badge.earned && !before.badges[i].earned && badge.key != loyal_key) {
                answer.new_badges.push_back({badge.title, badge.emoji});
            }
        }
    } catch (...) {
        // A check-in never fails for its badges; what was found so far stands.
    }
    return answer;
}

// The argument names follow the order of the handler's parameters after the state.
void register_achievement_commands(CommandTable& t) {
    t.add("get_member_achievements", get_member_achievements, {"token", "memberId", "tzOffset"});
}

}  // namespace zarvo
