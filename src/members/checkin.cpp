#include "members/checkin.hpp"

#include <limits>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/query.hpp"
#include "features/challenges.hpp"
#include "growth/growth.hpp"
#include "members/freezes.hpp"
#include "members/visible_member.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t thirty_days_ms = 30 * ms_per_day;

// The cool-down in milliseconds; a negative setting switches duplicate detection off.
std::int64_t cooldown_ms(const Database& db) {
    const std::int64_t minutes = std::max<std::int64_t>(get_numeric_setting(db, "checkin_cooldown_min", 60), 0);
    std::int64_t milliseconds = 0;
    if (__builtin_mul_overflow(minutes, ms_per_minute, &milliseconds)) return std::numeric_limits<std::int64_t>::max();
    return milliseconds;
}

// A visit stamped later than now (the clock was set back) also counts as inside the cool-down.
bool inside_cooldown(std::int64_t now, std::optional<std::int64_t> last, std::int64_t cooldown) {
    if (cooldown <= 0 || !last) return false;
    std::int64_t since_last = 0;
    if (__builtin_sub_overflow(now, *last, &since_last)) return false;
    return since_last < cooldown;
}

std::optional<std::int64_t> sessions_left(const Member& member, bool counted) {
    if (member.sessions_total <= 0) return std::nullopt;
    std::int64_t left = 0;
    if (__builtin_sub_overflow(member.sessions_total, member.sessions_used, &left) ||
        __builtin_sub_overflow(left, counted ? 1 : 0, &left)) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return left;
}

std::optional<std::string> running_freeze_id(const Database& db, const std::string& member_id,
                                            const std::string& today) {
    Statement freeze = db.prepare(
        "SELECT id FROM subscription_freezes\n"
        " WHERE member_id = ?1 AND status IN ('active', 'scheduled') AND start_date <= ?2 AND end_date >= ?2 LIMIT 1");
    freeze.bind_all(member_id, today);
    if (!freeze.step()) return std::nullopt;
    return freeze.text(0);
}

std::optional<std::int64_t> latest_visit(const Database& db, const std::string& member_id) {
    Statement latest = db.prepare("SELECT MAX(timestamp) FROM attendance_logs WHERE member_id = ?1");
    latest.bind_all(member_id);
    latest.expect_row();
    return latest.optional_int64(0);
}

}  // namespace

Result<CheckinResult> log_checkin(AppState& state, const std::string& token, const std::string& member_id,
                                  const std::string& method) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"checkin", "create"}, {"attendance", "view"}})) return *denied;
    auto loaded = load_visible_member(*session, member_id);
    if (!loaded) return loaded.take_error();
    const Member& member = *loaded;
    Database& db = session->database();
    if (member.blocked == 1) return fail("BLOCKED:" + member.block_reason.value_or(""));

    const std::int64_t now = now_ms();
    // Only freezes use the calendar date; the cool-down works on instants.
    const std::string today = date_from_ms(now, club_offset_minutes);
    CheckinResult result;

    Transaction transaction(db);
    if (auto freeze_id = running_freeze_id(db, member_id, today)) {
        if (auto ended = end_freeze(db, *freeze_id, today); !ended) return ended.take_error();
        result.unfrozen = true;
    }
    // Tested before the cool-down, so a member with no sessions left hears why even when
    // scanning twice; the rollback restores a freeze ended above.
    if (member.sessions_total > 0 && member.sessions_used >= member.sessions_total) return fail("NO_SESSIONS");

    result.last_visit = latest_visit(db, member_id);
    result.duplicate = inside_cooldown(now, result.last_visit, cooldown_ms(db));

    if (!result.duplicate) {
        db.execute("INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, ?3, ?4)",
                   member_id, now, method, session->user_id);
        if (member.sessions_total > 0) {
            db.execute("UPDATE members SET sessions_used = sessions_used + 1 WHERE id = ?1", member_id);
        }
    }
    // A duplicate commits too: the freeze it ended stays ended.
    transaction.commit();

    const bool counted = !result.duplicate;
    result.sessions_left = sessions_left(member, counted);
    result.total_visits = query_i64(db, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1", member_id);
    result.visits_this_month = query_i64(
        db, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2", member_id,
        now - thirty_days_ms);

    // The visit streak with the badges this visit earned, and today's challenge progress; a
    // duplicate still hears its streak. Neither can fail the check-in.
    CheckinBadges badges = checkin_achievements(db, member_id, counted);
    result.streak_weeks = badges.streak_weeks;
    result.new_badges = std::move(badges.new_badges);
    result.challenge = checkin_challenge_progress(db, member_id, counted);
    return result;
}

Result<std::optional<Member>> get_member_by_qr(AppState& state, const std::string& token, const std::string& code) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The screens upper-case card codes before calling; the match here is exact, once the digits
    // are in the ASCII form every phone and code is stored in.
    const std::string wanted = fold_digits(trim_unicode(code));
    Statement statement = session->database().prepare(
        std::string("SELECT ") + member_columns +
        " FROM members m WHERE (m.qr_code = ?1 OR m.id = ?1 OR m.phone_number = ?1)" +
        gender_filter_clause(*session, "m.gender") + " LIMIT 1");
    statement.bind_all(wanted);
    if (!statement.step()) return std::optional<Member>();
    return std::optional<Member>(map_member_row(statement));
}

}  // namespace zarvo
