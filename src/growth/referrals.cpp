// Referrals: the bonus days a member earns for bringing in a new member, and the programme's
// overview of top referrers and latest referrals.
#include "growth/referrals.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "features/features.hpp"
#include "growth/growth.hpp"
#include "growth/member_photos.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t default_reward_days = 7;
constexpr std::int64_t max_top_referrers = 20;
constexpr std::size_t max_recent_referrals = 50;

std::int64_t stored_reward_days(const Database& db) {
    return get_numeric_setting(db, "referral_reward_days", default_reward_days);
}

// The latest referrals, newest first: all of them, or those the member made or came in by.
// A scoped caller sees only referrals whose two members are both theirs to see; a member
// deleted since keeps the row, named "—".
std::vector<ReferralRow> recent_referrals(const SessionContext& session, const std::string& member_id) {
    Statement row = session.database().prepare(
        "SELECT r.referrer_id, COALESCE(a.full_name, '—'), r.referred_id, COALESCE(b.full_name, '—'),\n"
        "       r.reward_days, r.created_at, a.gender, b.gender\n"
        "FROM referrals r LEFT JOIN members a ON a.id = r.referrer_id LEFT JOIN members b ON b.id = r.referred_id\n"
        "WHERE ?1 = '' OR r.referrer_id = ?1 OR r.referred_id = ?1\n"
        "ORDER BY r.created_at DESC");
    row.bind_all(member_id);
    std::vector<ReferralRow> rows;
    while (rows.size() < max_recent_referrals && row.step()) {
        if (outside_gender_scope(session, column_optional_text(row, 6)) ||
            outside_gender_scope(session, column_optional_text(row, 7))) {
            continue;
        }
        rows.push_back(ReferralRow{column_text(row, 0), column_text(row, 1), column_text(row, 2), column_text(row, 3),
                                   column_int(row, 4), column_int(row, 5)});
    }
    return rows;
}

Result<ReferralsOverview> get_referrals(AppState& state, const std::string& token,
                                        const std::optional<std::string>& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    Database& db = session->database();

    ReferralsOverview overview;
    // The top list is the club's whichever member is asked about; a referrer who is gone drops out.
    auto top = query_rows(
        db,
        scope_members_sql(*session,
                          "SELECT r.referrer_id, m.full_name, m.phone_number, COUNT(*), SUM(r.reward_days),\n"
                          "       MAX(r.created_at)\n"
                          "FROM referrals r JOIN members m ON m.id = r.referrer_id\n"
                          "GROUP BY r.referrer_id\n"
                          "ORDER BY COUNT(*) DESC, MAX(r.created_at) DESC LIMIT ?1"),
        [](const Statement& row) {
            return TopReferrer{column_text(row, 0), column_text(row, 1), column_text(row, 2), std::nullopt,
                               column_int(row, 3),  column_int(row, 4),  column_int(row, 5)};
        },
        max_top_referrers);
    if (!top) return top.take_error();
    overview.top = std::move(*top);
    try {
        // Only the 20 kept referrers' photos: the grouping itself never carries them.
        attach_member_photos(db, overview.top, &TopReferrer::member_id, &TopReferrer::photo);
        overview.recent = recent_referrals(*session, member_id.value_or(""));
    } catch (const DbError& error) {
        return fail(error.what());
    }
    // The counts and the setting stay the club's, whatever the caller's scope.
    overview.total = query_i64(db, "SELECT COUNT(*) FROM referrals");
    overview.this_month =
        query_i64(db, "SELECT COUNT(*) FROM referrals WHERE created_at >= ?1", club_month_start_ms(now_ms()));
    overview.reward_days = stored_reward_days(db);
    return overview;
}

}  // namespace

std::string referral_end_date(std::string_view end_date, std::string_view today, std::int64_t days) {
    const std::string base = end_date < today ? add_days(today, -1) : std::string(end_date);
    return add_days(base, days);
}

std::int64_t club_month_start_ms(std::int64_t now) {
    const std::string today = date_from_ms(now, club_offset_minutes);
    const std::string first = today.substr(0, today.rfind('-') + 1) + "01";
    return parse_date_ms(first, club_offset_minutes).value_or(0);
}

Result<std::optional<ReferralReward>> apply_referral_reward(Database& db, std::string_view referrer_id,
                                                            std::string_view new_member_id,
                                                            std::string_view user_id, const SessionContext& caller) {
    if (referrer_id == new_member_id) return std::optional<ReferralReward>();
    try {
        ReferralReward reward;
        std::string end_date;
        {
            Statement referrer =
                db.prepare("SELECT full_name, phone_number, subscription_end_date FROM members WHERE id = ?1");
            referrer.bind_all(referrer_id);
            // A referrer who is not a member (any more) earns nothing and is not an error.
            if (!referrer.step()) return std::optional<ReferralReward>();
            reward.referrer_name = column_text(referrer, 0);
            reward.referrer_phone = column_text(referrer, 1);
            end_date = column_text(referrer, 2);
        }
        // A scoped desk may not lengthen the subscription of a member it may not see.
        if (auto visible = ensure_member_visible(caller, referrer_id); !visible) return visible.take_error();

        db.execute("UPDATE members SET referred_by = ?1 WHERE id = ?2", referrer_id, new_member_id);
        const std::int64_t days = std::max<std::int64_t>(stored_reward_days(db), 0);
        const std::int64_t now = now_ms();
        reward.new_end_date = end_date;
        if (days >= 1) {
            reward.new_end_date = referral_end_date(end_date, date_from_ms(now, club_offset_minutes), days);
            db.execute("UPDATE members SET subscription_end_date = ?1 WHERE id = ?2", reward.new_end_date,
                       referrer_id);
            // As a freeze does: the newest period ends with the member, or the timeline and the
            // subscriptions report would still show the old end.
            db.execute("UPDATE subscriptions SET end_date = ?1\n"
                       " WHERE id = (SELECT id FROM subscriptions WHERE member_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1)",
                       reward.new_end_date, referrer_id);
        }
        db.execute("INSERT INTO referrals (id, referrer_id, referred_id, reward_days, user_id, created_at)\n"
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   new_id(), referrer_id, new_member_id, days, user_id, now);
        reward.referrer_id = std::string(referrer_id);
        reward.days = days;
        return std::optional<ReferralReward>(std::move(reward));
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

void register_referral_commands(CommandTable& t) { t.add("get_referrals", get_referrals, {"token", "memberId"}); }

}  // namespace zarvo
