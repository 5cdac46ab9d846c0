/*
 * Pauses a subscription for whole days and pays the pause back by moving its end date. Freezing
 * adds the full length to the end date at once, and ending early takes the unused days off again,
 * so the stored end date already includes every freeze still running or to come. The new freeze
 * row and the date shift share one transaction, as do the two halves of ending one. The allowance
 * is worked out from the freeze rows on each call, so the days written when a freeze ends decide
 * what the member has left.
 */
#include "members/freezes.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/row_columns.hpp"
#include "members/visible_member.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The columns are read by position in `map_freeze_row`, so a change to their order or number must
// be made in both places. The left joins keep a freeze in the listing even when its member or user
// row no longer exists.
constexpr std::string_view freeze_columns =
    "SELECT f.id, f.member_id, m.full_name, f.start_date, f.end_date, f.days, f.reason, f.status, u.full_name, "
    "f.created_at\n"
    "     FROM subscription_freezes f LEFT JOIN members m ON m.id = f.member_id LEFT JOIN users u ON u.id = f.user_id";

FreezeRow map_freeze_row(const Statement& row) {
    FreezeRow freeze;
    freeze.id = column_text(row, 0);
    freeze.member_id = column_text(row, 1);
    // Empty when the join found no member; `user_name` below works the same way.
    freeze.member_name = column_optional_text(row, 2);
    freeze.start_date = column_text(row, 3);
    freeze.end_date = column_text(row, 4);
    freeze.days = column_int(row, 5);
    freeze.reason = column_optional_text(row, 6);
    freeze.status = column_text(row, 7);
    freeze.user_name = column_optional_text(row, 8);
    freeze.created_at = column_int(row, 9);
    return freeze;
}

// The freeze listing: `freeze_columns` followed by the caller's condition and order.
template <class... Values>
Result<std::vector<FreezeRow>> query_freeze_rows(const Database& db, std::string_view condition,
                                                 const Values&... values) {
    try {
        std::string sql;
        sql.reserve(freeze_columns.size() + condition.size());
        // The two parts are joined with nothing between them, so a condition has to begin with a
        // space. Its `?1` is the first of `values`.
        sql.append(freeze_columns).append(condition);
        Statement statement = db.prepare(sql);
        statement.bind_all(values...);
        std::vector<FreezeRow> rows;
        while (statement.step()) rows.push_back(map_freeze_row(statement));
        return rows;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}


std::string invalid_days_text() { return pick_text("عدد الأيام غير صحيح", "Invalid number of days"); }

// Days left, never below zero: 30 allowed and 12 used leave 18, while 30 allowed and 40 used leave
// 0. Used days can exceed the allowance when the package or the setting is lowered later. A
// difference too large for 64 bits also counts as 0.
std::int64_t remaining_days(const FreezeQuota& quota) {
    std::int64_t remaining = 0;
    if (__builtin_sub_overflow(quota.max_days, quota.used_days, &remaining)) return 0;
    return std::max<std::int64_t>(remaining, 0);
}

std::string allowance_text(std::int64_t max_days, std::int64_t remaining) {
    return pick_text("الحد الأقصى للتجميد " + std::to_string(max_days) + " يوم، المتبقي للعضو " +
                         std::to_string(remaining) + " يوم",
                     "The maximum freeze is " + std::to_string(max_days) + " days; the member has " +
                         std::to_string(remaining) + " days left");
}

}  // namespace

std::string freeze_not_running_text() {
    return pick_text("التجميد غير موجود أو انتهى بالفعل", "The freeze doesn't exist or has already ended");
}

FreezeQuota freeze_quota(const Database& db, std::string_view member_id) {
    FreezeQuota quota;
    quota.max_days = query_i64(
        db, "SELECT p.max_freeze_days FROM members m JOIN packages p ON p.id = m.package_id WHERE m.id = ?1",
        member_id);
    // A package limit of zero or less means "use the setting", so a package can't forbid freezing
    // by storing 0. The last argument is the setting's default, 30 days.
    if (quota.max_days <= 0) quota.max_days = get_numeric_setting(db, "max_freeze_days", 30);
    // The allowance starts again with every new subscription row (a first subscription or a renewal).
    const std::int64_t since = query_i64(db, "SELECT MAX(created_at) FROM subscriptions WHERE member_id = ?1", member_id);
    // Counts by when a freeze was created, not when it starts. Cancelled freezes cost nothing, and
    // a completed one costs only the days `end_freeze` left in its row: 10 planned and 4 used
    // count as 4.
    quota.used_days = query_i64(db,
                                "SELECT COALESCE(SUM(days), 0) FROM subscription_freezes\n"
                                " WHERE member_id = ?1 AND status != 'cancelled' AND created_at >= ?2",
                                member_id, since);
    return quota;
}

// A positive count extends the subscription and a negative one shortens it. Two rows are updated
// one after the other, so the caller should hold a transaction that keeps them together.
Result<void> shift_end_dates(Database& db, std::string_view member_id, std::int64_t days) {
    if (days == 0) return done;
    try {
        std::string new_end;
        {
            // The inner block closes this read before the updates start.
            Statement current = db.prepare("SELECT subscription_end_date FROM members WHERE id = ?1");
            current.bind_all(member_id);
            current.expect_row();
            new_end = add_days(current.text(0), days);
        }
        // Without a subscription row, the second update below matches nothing and only the
        // member's date moves.
        db.execute("UPDATE members SET subscription_end_date = ?1 WHERE id = ?2", new_end, member_id);
        // The newest period takes the member's end date, whatever its own was.
        db.execute("UPDATE subscriptions SET end_date = ?1\n"
                   " WHERE id = (SELECT id FROM subscriptions WHERE member_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1)",
                   new_end, member_id);
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

// `end_date` is the first day no longer frozen. For 10 days from 2025-05-01 ended on 2025-05-05, 4
// days are used, the subscription's end moves back by 6, and the freeze's last day becomes
// 2025-05-04.
Result<void> end_freeze(Database& db, std::string_view freeze_id, std::string_view end_date) {
    try {
        std::string member_id, start_date, planned_end;
        std::int64_t planned_days = 0;
        {
            Statement freeze = db.prepare(
                "SELECT member_id, start_date, days, end_date FROM subscription_freezes\n"
                " WHERE id = ?1 AND status IN ('active', 'scheduled')");
            freeze.bind_all(freeze_id);
            if (!freeze.step()) return fail(freeze_not_running_text());
            member_id = freeze.text(0);
            start_date = freeze.text(1);
            // A negative stored length becomes 0, which also keeps the upper bound of the clamp
            // below from falling under its lower one.
            planned_days = std::max<std::int64_t>(freeze.int64(2), 0);
            planned_end = freeze.text(3);
        }

        // Every freeze rule counts whole days of the club's calendar; an unreadable date is day 0.
        std::int64_t used = day_number(end_date).value_or(0) - day_number(start_date).value_or(0);
        // Ending before the start gives 0 used days; ending after the planned end gives no more
        // than the planned days.
        used = std::clamp<std::int64_t>(used, 0, planned_days);
        // The shift is zero or negative, because the full length was added when the freeze was
        // made. A fully used freeze moves nothing.
        if (auto shifted = shift_end_dates(db, member_id, used - planned_days); !shifted) return shifted;

        const std::int64_t now = now_ms();
        if (used > 0) {
            // A freeze that already ran its course keeps its planned last day.
            const std::string last_frozen_day = used >= planned_days ? planned_end : add_days(end_date, -1);
            // Replacing the planned days with the used ones returns the rest to the member's
            // allowance.
            db.execute("UPDATE subscription_freezes SET status = 'completed', days = ?1, end_date = ?2, ended_at = ?3\n"
                       " WHERE id = ?4",
                       used, last_frozen_day, now, freeze_id);
        } else {
            // Ended on or before its first day: all the days have gone back to the subscription,
            // and the cancelled status keeps the row out of the allowance. The planned end date
            // stays in the row.
            db.execute("UPDATE subscription_freezes SET status = 'cancelled', days = 0, ended_at = ?1 WHERE id = ?2",
                       now, freeze_id);
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

Result<Member> freeze_member(AppState& state, const std::string& token, const std::string& member_id,
                             const std::string& start_date, std::int64_t days,
                             const std::optional<std::string>& reason) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    // Bounding the length first keeps the date arithmetic below within ten years.
    if (days < 1 || days > longest_freeze_days) return fail(invalid_days_text());
    auto loaded = load_visible_member(*session, member_id);
    if (!loaded) return loaded.take_error();
    const Member& member = *loaded;
    Database& db = session->database();

    const std::string today = club_today();
    // A subscription that ends today can still be frozen. An empty end date sorts before today, so
    // it is refused as expired.
    if (member.subscription_end_date < today) {
        return fail(pick_text("لا يمكن تجميد اشتراك منتهي", "An expired subscription can't be frozen"));
    }
    // The dates are compared as text, which orders only real "YYYY-MM-DD" dates correctly.
    if (!is_valid_date(start_date)) {
        return fail(pick_text("تاريخ بداية التجميد لازم يكون تاريخ صحيح (YYYY-MM-DD)",
                              "The freeze start date must be a valid date (YYYY-MM-DD)"));
    }
    if (start_date < today) {
        return fail(pick_text("تاريخ بداية التجميد لا يمكن أن يكون في الماضي",
                              "The freeze start date can't be in the past"));
    }
    if (start_date > member.subscription_end_date) {
        return fail(pick_text("التجميد لازم يبدأ في أو قبل تاريخ نهاية الاشتراك",
                              "The freeze must start on or before the subscription's end date"));
    }
    // A freeze still to come counts as running; one whose end date has passed does not.
    const std::int64_t running = query_i64(db,
                                           "SELECT COUNT(*) FROM subscription_freezes\n"
                                           " WHERE member_id = ?1 AND status IN ('active', 'scheduled') AND end_date >= ?2",
                                           member_id, today);
    // One freeze at a time, even if the new dates wouldn't overlap the existing ones.
    if (running >= 1) return fail(pick_text("العضو عنده تجميد شغال بالفعل", "The member already has an active freeze"));

    const FreezeQuota quota = freeze_quota(db, member_id);
    std::int64_t wanted = 0;
    // With 30 days allowed and 25 used, 5 more fit and 6 are refused. A sum that overflows is
    // refused in the same way.
    if (__builtin_add_overflow(days, quota.used_days, &wanted) || wanted > quota.max_days) {
        return fail(allowance_text(quota.max_days, remaining_days(quota)));
    }

    // The end date moves by the whole freeze; it must stay a date the member form can save.
    if (is_valid_date(member.subscription_end_date) &&
        !is_valid_date(add_days(member.subscription_end_date, days))) {
        return fail(invalid_days_text());
    }

    // The first day counts, so the end date is the last frozen day: one day from 2025-05-01 ends
    // that same day, and 10 days end on 2025-05-10.
    const std::string end_date = add_days(start_date, days - 1);
    // Past dates were refused above, so "active" means starting today. Queries in this area accept
    // both statuses and go by the dates.
    const std::string status = start_date <= today ? "active" : "scheduled";
    {
        Transaction transaction(db);
        db.execute("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, reason, status, days, "
                   "user_id, created_at)\n"
                   "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                   new_id(), member_id, start_date, end_date, reason, status, days, session->user_id, now_ms());
        // Returning here skips the commit, so the freeze row is not kept without its matching date
        // shift.
        if (auto shifted = shift_end_dates(db, member_id, days); !shifted) return shifted.take_error();
        transaction.commit();
    }
    write_audit(db, session->user_id, "freeze_member", "members", member_id,
                pick_text(std::to_string(days) + " يوم من " + start_date,
                          std::to_string(days) + " days from " + start_date));

    // The copy loaded at the start still holds the old end date. The result has two layers: the
    // read may fail, or it may find no member.
    auto reloaded = load_member(db, member_id);
    if (!reloaded) return reloaded.take_error();
    if (!*reloaded) return fail(member_not_found_text());
    return std::move(**reloaded);
}

Result<void> unfreeze_member(AppState& state, const std::string& token, const std::string& freeze_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    Database& db = session->database();

    std::string member_id;
    {
        // The request names only the freeze, so its member is looked up first for the visibility
        // check. A freeze already completed or cancelled is refused here, before any transaction
        // opens.
        Statement owner = db.prepare(
            "SELECT member_id FROM subscription_freezes WHERE id = ?1 AND status IN ('active', 'scheduled')");
        owner.bind_all(freeze_id);
        if (!owner.step()) return fail(freeze_not_running_text());
        member_id = owner.text(0);
    }
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();

    Transaction transaction(db);
    // Today is passed as the first day no longer frozen, so unfreezing on the day a freeze starts
    // cancels it with no days used.
    if (auto ended = end_freeze(db, freeze_id, club_today()); !ended) return ended.take_error();
    transaction.commit();
    write_audit(db, session->user_id, "unfreeze_member", "members", freeze_id, std::nullopt);
    return done;
}

Result<std::vector<FreezeRow>> get_active_freezes(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    // A freeze whose last day is today is still listed, and those ending soonest come first. The
    // gender clause sits between the condition and the order, limiting the rows to members this
    // session may see.
    return query_freeze_rows(session->database(),
                             " WHERE f.status IN ('active', 'scheduled') AND f.end_date >= ?1" +
                                 gender_filter_clause(*session, "m.gender") + " ORDER BY f.end_date ASC",
                             club_today());
}

Result<FreezeSummary> get_member_freezes(AppState& state, const std::string& token, const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    const Database& db = session->database();

    const FreezeQuota quota = freeze_quota(db, member_id);
    // The history holds every status and goes back past the current subscription, so its days can
    // add up to more than `used_days`.
    auto freezes = query_freeze_rows(db, " WHERE f.member_id = ?1 ORDER BY f.created_at DESC", member_id);
    if (!freezes) return freezes.take_error();
    return FreezeSummary{quota.max_days, quota.used_days, remaining_days(quota), std::move(*freezes)};
}

}  // namespace zarvo
