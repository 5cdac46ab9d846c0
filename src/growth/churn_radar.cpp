// The churn radar. Every running, unblocked, unfrozen member is scored afresh on each call from
// absence, a falling visit rate, a near renewal, money owed, a new member's routine and an almost
// used session pack; nothing is stored.
#include "growth/churn_radar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "growth/growth.hpp"
#include "growth/member_photos.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t default_limit = 200;
constexpr std::int64_t max_limit = 1000;
constexpr std::int64_t recent_window_ms = 14 * ms_per_day;
constexpr std::int64_t previous_window_ms = 42 * ms_per_day;  // the 28 days before the recent 14
constexpr std::int64_t absence_counts_from_ms = 4 * ms_per_day;
constexpr std::int64_t absence_named_from_ms = 7 * ms_per_day;
constexpr std::int64_t new_member_within_ms = 45 * ms_per_day - 1;
constexpr std::int64_t lowest_listed_score = 30;
constexpr std::int64_t high_risk_from = 60;

struct Candidate {
    std::int64_t remaining_amount = 0;
    std::int64_t created_at = 0;
    std::int64_t sessions_total = 0;
    std::int64_t sessions_used = 0;
};

std::string with_number(std::string_view text, std::int64_t number) {
    std::string filled(text);
    if (const auto at = filled.find("{}"); at != std::string::npos) filled.replace(at, 2, std::to_string(number));
    return filled;
}

// The risk in points with its reasons, in the order the points are added.
double score_entry(const Candidate& candidate, ChurnEntry& entry, std::int64_t now) {
    double score = 0;
    if (entry.last_visit) {
        std::int64_t elapsed = 0;
        if (__builtin_sub_overflow(now, *entry.last_visit, &elapsed)) elapsed = std::numeric_limits<std::int64_t>::max();
        const std::int64_t days = elapsed / ms_per_day;
        if (elapsed >= absence_counts_from_ms) {
            score = static_cast<double>(std::min<std::int64_t>((days - 3) * 3, 40));
            if (elapsed >= absence_named_from_ms) {
                entry.reasons.push_back(with_number(pick_text("غايب بقاله {} يوم", "Absent for {} days"), days));
            }
        }
    } else {
        score = 35;
        entry.reasons.push_back(pick_text("ما جاش ولا مرة من ساعة ما اشترك", "Hasn't come once since subscribing"));
    }

    // Visits per week over the last two weeks against the four weeks before them.
    const double recent_rate = static_cast<double>(entry.recent_visits) * 0.5;
    const double previous_rate = static_cast<double>(entry.previous_visits) * 0.25;
    if (previous_rate >= 1 && recent_rate < previous_rate) {
        const double drop = 1 - recent_rate / previous_rate;
        score += drop * 25;
        if (drop >= 0.4) {
            entry.reasons.push_back(with_number(pick_text("حضوره قلّ {}% عن الشهر اللي فات", "Visits down {}% from last month"),
                                                std::llround(drop * 100)));
        }
    }

    if (entry.days_left < 4) {
        score += 20;
        entry.reasons.push_back(entry.days_left >= 1
                                    ? with_number(pick_text("اشتراكه بيخلص بعد {} يوم", "Subscription ends in {} days"),
                                                  entry.days_left)
                                    : pick_text("اشتراكه بيخلص النهارده", "Subscription ends today"));
    } else if (entry.days_left <= 10) {
        score += 12;
        entry.reasons.push_back(with_number(pick_text("فاضل {} يوم على التجديد", "{} days until renewal"), entry.days_left));
    }

    if (candidate.remaining_amount >= 1) {
        score += 10;
        entry.reasons.push_back(pick_text("عليه مبلغ متبقي", "Has a balance due"));
    }

    if (candidate.created_at >= 1 && now - candidate.created_at <= new_member_within_ms && entry.recent_visits <= 1) {
        score += 10;
        entry.reasons.push_back(pick_text("عضو جديد ولسه ما اتعودش", "New member, not in a routine yet"));
    }

    // 128 bits: a damaged `sessions_used` cannot overflow the difference.
    const __int128 sessions_left =
        static_cast<__int128>(candidate.sessions_total) - static_cast<__int128>(candidate.sessions_used);
    if (candidate.sessions_total >= 1 && sessions_left < 2) {
        score += 8;
        entry.reasons.push_back(pick_text("حصصه خلصت تقريبًا", "Sessions almost used up"));
    }
    return score;
}

Result<std::vector<ChurnEntry>> get_churn_radar(AppState& state, const std::string& token,
                                                const std::optional<std::int64_t>& tz_offset,
                                                const std::optional<std::int64_t>& limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"widget", "churn_radar"}, {"members", "view"}})) {
        return *denied;
    }
    const std::int64_t offset = tz_offset.value_or(club_offset_minutes);
    if (auto refused = check_tz_offset(offset)) return *refused;
    const std::int64_t kept = std::clamp<std::int64_t>(limit.value_or(default_limit), 1, max_limit);
    // Staff limited to one gender see the risk of that gender's members only.
    return churn_radar(session->database(), now_ms(), offset, static_cast<std::size_t>(kept), session->gender_scope);
}

}  // namespace

// The scoring query leaves out `photo`: pictures are large and only the kept entries need theirs.
// The unary plus keeps the planner off the end-date index: through it every running member's row
// is read past the photo to `blocked` and `created_at`, where a scan of the member list's covering
// index reads no member row at all (the same comparison of texts either way).
const std::string_view churn_candidates_sql =
    "SELECT m.id, m.full_name, m.phone_number, m.subscription_end_date, COALESCE(m.remaining_amount,0),\n"
    "       COALESCE(m.created_at,0), COALESCE(m.sessions_total,0), COALESCE(m.sessions_used,0),\n"
    "       (SELECT MAX(timestamp) FROM attendance_logs a WHERE a.member_id = m.id),\n"
    "       (SELECT COUNT(*) FROM attendance_logs a WHERE a.member_id = m.id AND a.timestamp >= ?2),\n"
    "       (SELECT COUNT(*) FROM attendance_logs a WHERE a.member_id = m.id AND a.timestamp >= ?3\n"
    "                                                  AND a.timestamp < ?2)\n"
    "  FROM members m\n"
    " WHERE +m.subscription_end_date >= ?1 AND COALESCE(m.blocked,0) = 0\n"
    "   AND (?4 IS NULL OR m.gender = ?4)\n"
    "   AND NOT EXISTS (SELECT 1 FROM subscription_freezes f\n"
    "                    WHERE f.member_id = m.id AND f.status IN ('active', 'scheduled')\n"
    "                      AND f.start_date <= ?1 AND f.end_date >= ?1)";

std::vector<ChurnEntry> churn_radar(const Database& db, std::int64_t now, std::int64_t offset_minutes,
                                    std::size_t limit, const std::optional<std::string>& gender_scope) {
    const std::string today = date_from_ms(now, offset_minutes);
    const std::int64_t today_number = day_number(today).value_or(0);

    std::vector<ChurnEntry> entries;
    Statement rows = db.prepare(churn_candidates_sql);
    rows.bind_all(today, now - recent_window_ms, now - previous_window_ms, gender_scope);
    while (rows.step()) {
        ChurnEntry entry;
        entry.member_id = rows.text(0);
        entry.name = rows.text(1);
        entry.phone = rows.text(2);
        const auto end_number = day_number(rows.text_view(3));
        entry.days_left = end_number ? *end_number - today_number : 0;
        const Candidate candidate{rows.int64(4), rows.int64(5), rows.int64(6), rows.int64(7)};
        entry.last_visit = rows.optional_int64(8);
        entry.recent_visits = rows.int64(9);
        entry.previous_visits = rows.int64(10);

        const auto score = static_cast<std::int64_t>(std::round(score_entry(candidate, entry, now)));
        if (score < lowest_listed_score) continue;
        entry.score = std::min<std::int64_t>(score, 100);
        entry.level = score >= high_risk_from ? "high" : "medium";
        entries.push_back(std::move(entry));
    }
    // Stable: equal scores keep the order the database gave.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ChurnEntry& a, const ChurnEntry& b) { return a.score > b.score; });
    if (entries.size() > limit) entries.resize(limit);
    attach_member_photos(db, entries, &ChurnEntry::member_id, &ChurnEntry::photo);
    return entries;
}

void register_churn_commands(CommandTable& t) {
    t.add("get_churn_radar", get_churn_radar, {"token", "tzOffset", "limit"});
}

}  // namespace zarvo
