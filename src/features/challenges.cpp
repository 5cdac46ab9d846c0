// Visit challenges: a goal of distinct visit days between two dates. Standing is never stored;
// it is counted from the visit log at every read, so a deleted visit or an edited challenge
// shows at once.
#include "features/challenges.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "features/features.hpp"
#include "finance/member_id_map.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t most_challenges_listed = 24;
constexpr std::size_t most_leaders_listed = 50;

std::string challenge_not_found_text() { return pick_text("التحدي مش موجود", "Challenge not found"); }

// The club's day of a visit, as the calendar date of its whole seconds (SQLite's date() of
// them) would give it.
std::int64_t club_day_of(std::int64_t instant) {
    const std::int64_t seconds = instant / 1000 + club_offset_minutes * 60;
    return seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
}

// Every member's name, phone and gender, read in one pass of the members' covering index, and
// each id's running tally for the window being counted. A month's participants are most of a
// busy club, so a seek per participant and challenge (hundreds of thousands for two years of
// monthly challenges) cost seconds where this costs milliseconds.
struct MemberCard {
    std::string id;
    std::string name;
    std::string phone;
    std::optional<std::string> gender;
};
// Kept in the id's own slot of the map, so that a visit reads one slot and no other table.
struct DayTally {
    std::uint32_t member = 0;  // place among the member cards
    std::int32_t last_day = 0;
    std::int32_t days = 0;
};
struct MemberCards {
    std::vector<MemberCard> cards;
    MemberIdMap<DayTally> tallies;
};

MemberCards member_cards(const Database& db) {
    MemberCards members;
    Statement rows = db.prepare("SELECT id, full_name, phone_number, gender FROM members");
    while (rows.step()) {
        members.cards.push_back(MemberCard{column_text(rows, 0), column_text(rows, 1),
                                           column_optional_text(rows, 2).value_or(""), column_optional_text(rows, 3)});
    }
    for (std::size_t place = 0; place < members.cards.size(); ++place) {
        members.tallies.find_or_add(members.cards[place].id).first.member = static_cast<std::uint32_t>(place);
    }
    return members;
}

struct VisitDays {
    std::size_t member;  // place among the member cards
    std::int64_t days;
};

// Each member's distinct visit days in the window, from one pass over the time index. The
// visits come in time order, so a member's visits of one day follow each other in that
// member's own sequence: counting the changes of day counts the days, with no grouping or
// sorting of the month's visits. Visits of a member who is gone are left out.
std::vector<VisitDays> visit_days_by_member(const Database& db, MemberCards& members, const ChallengeWindow& window) {
    members.tallies.for_each([](std::string_view, DayTally& tally) { tally.days = 0; });
    Statement visits = db.prepare(
        "SELECT member_id, timestamp FROM attendance_logs INDEXED BY idx_attendance_ts_member_user\n"
        " WHERE timestamp >= ?1 AND timestamp < ?2 ORDER BY timestamp");
    visits.bind_all(window.from, window.to);
    while (visits.step()) {
        DayTally* tally = members.tallies.find(visits.text_view(0));
        if (!tally) continue;
        // Days since 1970 fit 32 bits for the next five million years.
        const auto day = static_cast<std::int32_t>(club_day_of(visits.int64(1)));
        if (tally->days == 0 || tally->last_day != day) ++tally->days;
        tally->last_day = day;
    }
    std::vector<VisitDays> counted;
    members.tallies.for_each([&](std::string_view, const DayTally& tally) {
        if (tally.days > 0) counted.push_back(VisitDays{tally.member, tally.days});
    });
    return counted;
}

// One member's distinct visit days in the window; 0 when they cannot be read.
std::int64_t member_visit_days(const Database& db, std::string_view member_id, const ChallengeWindow& window) noexcept {
    try {
        Statement visits = db.prepare(
            "SELECT timestamp FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2 AND timestamp < ?3\n"
            " ORDER BY timestamp");
        visits.bind_all(member_id, window.from, window.to);
        std::int64_t days = 0;
        std::int64_t last_day = 0;
        while (visits.step()) {
            const std::int64_t day = club_day_of(visits.int64(0));
            if (days == 0 || day != last_day) ++days;
            last_day = day;
        }
        return days;
    } catch (...) {
        return 0;
    }
}

void add_standing(const SessionContext& session, MemberCards& members, ChallengeRow& challenge) {
    const ChallengeWindow window = challenge_window(challenge.start_date, challenge.end_date);
    std::vector<VisitDays> standing = visit_days_by_member(session.database(), members, window);
    challenge.participants = static_cast<std::int64_t>(standing.size());
    challenge.completed = std::count_if(standing.begin(), standing.end(),
                                        [&](const VisitDays& member) { return member.days >= challenge.target; });
    // The counts above are the club's; the leaders are the members the caller may see, since a
    // leader's days are as much theirs as the name.
    std::erase_if(standing, [&](const VisitDays& member) {
        return outside_gender_scope(session, members.cards[member.member].gender);
    });
    // Most days first; the id only makes equal counts come in the same order each time.
    const auto leaders_end =
        standing.begin() + static_cast<std::ptrdiff_t>(std::min(most_leaders_listed, standing.size()));
    std::partial_sort(standing.begin(), leaders_end, standing.end(), [&](const VisitDays& a, const VisitDays& b) {
        return a.days != b.days ? a.days > b.days : members.cards[a.member].id < members.cards[b.member].id;
    });
    for (auto leader = standing.begin(); leader != leaders_end; ++leader) {
        const MemberCard& member = members.cards[leader->member];
        challenge.leaders.push_back({member.id, member.name, member.phone, leader->days});
    }
}

Result<std::vector<ChallengeRow>> get_challenges(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "challenges", "view")) return *denied;

    auto challenges = query_rows(
        session->database(),
        "SELECT id, title, target, start_date, end_date, prize FROM challenges ORDER BY start_date DESC LIMIT ?1",
        [](const Statement& row) {
            return ChallengeRow{column_text(row, 0), column_text(row, 1), column_int(row, 2),
                                column_text(row, 3), column_text(row, 4), column_optional_text(row, 5),
                                0,                   0,                   {}};
        },
        most_challenges_listed);
    if (!challenges) return challenges.take_error();
    if (challenges->empty()) return challenges;
    MemberCards members = member_cards(session->database());
    for (ChallengeRow& challenge : *challenges) add_standing(*session, members, challenge);
    return challenges;
}

// The dates are kept as sent: only their order is tested, as texts.
Result<void> save_challenge(AppState& state, const std::string& token, const std::optional<std::string>& id,
                            const std::string& title, std::int64_t target, const std::string& start_date,
                            const std::string& end_date, const std::optional<std::string>& prize) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "challenges", "create")) return *denied;
    const std::string trimmed_title = trim_copy(title);
    if (trimmed_title.empty()) return fail(pick_text("اكتب اسم التحدي", "Enter the challenge name"));
    // A target of no days is finished by everyone at once; the club meant a number it did not type.
    if (target < 1) {
        return fail(pick_text("عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل", "The target must be at least 1"));
    }
    if (end_date < start_date) return fail(pick_text("تاريخ النهاية قبل البداية", "The end date is before the start"));
    Database& db = session->database();

    if (id && !id->empty()) {
        const std::int64_t changed =
            db.execute("UPDATE challenges SET title = ?2, target = ?3, start_date = ?4, end_date = ?5, prize = ?6 "
                       "WHERE id = ?1",
                       *id, trimmed_title, target, start_date, end_date, prize);
        if (changed == 0) return fail(challenge_not_found_text());
        return done;
    }
    db.execute("INSERT INTO challenges (id, title, kind, target, start_date, end_date, prize, created_at) "
               "VALUES (?1, ?2, 'visits', ?3, ?4, ?5, ?6, ?7)",
               new_id(), trimmed_title, target, start_date, end_date, prize, now_ms());
    return done;
}

// The visits stay: a challenge is only a way of counting them.
Result<void> delete_challenge(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "challenges", "create")) return *denied;
    if (session->database().execute("DELETE FROM challenges WHERE id = ?1", id) == 0) {
        return fail(challenge_not_found_text());
    }
    return done;
}

}  // namespace

ChallengeWindow challenge_window(std::string_view start_date, std::string_view end_date) {
    ChallengeWindow window{0, std::numeric_limits<std::int64_t>::max()};
    if (auto from = parse_date_ms(start_date, club_offset_minutes)) window.from = *from;
    if (auto last_day = parse_date_ms(end_date, club_offset_minutes)) {
        if (__builtin_add_overflow(*last_day, ms_per_day, &window.to)) {
            window.to = std::numeric_limits<std::int64_t>::max();
        }
    }
    return window;
}

std::optional<ChallengeProgress> challenge_progress_at(const Database& db, std::string_view member_id, bool counted,
                                                       std::int64_t now) noexcept {
    try {
        if (now < 0) now = 0;
        const std::string today = date_from_ms(now, club_offset_minutes);
        Statement in_force = db.prepare(
            "SELECT title, target, start_date, end_date FROM challenges\n"
            " WHERE start_date <= ?1 AND end_date >= ?1 ORDER BY start_date DESC LIMIT 1");
        in_force.bind_all(today);
        if (!in_force.step()) return std::nullopt;
        ChallengeProgress progress{column_text(in_force, 0), 0, column_int(in_force, 1), false};
        const ChallengeWindow window = challenge_window(column_text(in_force, 2), column_text(in_force, 3));

        progress.progress = member_visit_days(db, member_id, window);
        const std::int64_t today_starts = parse_date_ms(today, club_offset_minutes).value_or(0);
        const std::int64_t visits_today = query_i64(
            db, "SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1 AND timestamp >= ?2 AND timestamp < ?3",
            member_id, today_starts, today_starts + ms_per_day);
        // Only the visit that brings the count to the target, and only the first of its day.
        progress.just_completed = counted && visits_today == 1 && progress.progress == progress.target;
        return progress;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ChallengeProgress> checkin_challenge_progress(const Database& db, std::string_view member_id,
                                                            bool counted) noexcept {
    return challenge_progress_at(db, member_id, counted, now_ms());
}

void register_challenge_commands(CommandTable& t) {
    t.add("get_challenges", get_challenges, {"token"});
    t.add("save_challenge", save_challenge, {"token", "id", "title", "target", "startDate", "endDate", "prize"});
    t.add("delete_challenge", delete_challenge, {"token", "id"});
}

}  // namespace zarvo
