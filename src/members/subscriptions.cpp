/*
 * Renews a member's subscription and takes payments against the balance due. Both commands follow
 * the same path: session, permission, visibility of the member and amount checks first, then the
 * member is loaded and the new figures are worked out before anything is written. The member row,
 * the subscription row and the payment entry change in one transaction; the audit entry follows
 * the commit, and the answer is the member read again. A renewal replaces the paid and remaining
 * figures on the member row, while a later payment moves money from remaining to paid.
 */
#include "members/subscriptions.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The member as the screen should see it after a change.
Result<Member> reload_member(const Database& db, const std::string& member_id) {
    // Two layers to unwrap: the outer result is empty when the query failed, the inner one when
    // the id names nobody. Moving the member out at the end is fine because the local is dropped
    // right after.
    auto member = load_member(db, member_id);
    if (!member) return member.take_error();
    if (!*member) return fail(member_not_found_text());
    return std::move(**member);
}

}  // namespace

// Starts a new period for a member and returns the member as stored afterwards. Refusals come back
// as a failed Result before the first write, so a rejected request changes nothing in these
// tables.
Result<Member> renew_member(AppState& state, const std::string& token, const RenewRequest& req) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    // Comes before the member is loaded, so a caller whose scope excludes this member gets the
    // scope's refusal and none of the member's data.
    if (auto hidden = ensure_member_visible(*session, req.member_id); !hidden) return hidden.take_error();
    // The plain subtractions further down, base price minus discount and total minus paid, have no
    // overflow check of their own and depend on these limits.
    if (!money_in_range(req.base_price) || !money_in_range(req.discount) || !money_in_range(req.paid_amount)) {
        return fail(invalid_amount_text());
    }
    // Taken as none, a negative payment would leave a balance the dialog never showed.
    if (req.paid_amount < 0) {
        return fail(pick_text("المدفوع الآن ما ينفعش يكون بالسالب", "Paid now can't be negative"));
    }
    if (auto bad_dates = check_period_dates(req.start_date, req.end_date)) return *bad_dates;
    Database& db = session->database();

    auto loaded = load_member(db, req.member_id);
    if (!loaded) return loaded.take_error();
    if (!*loaded) return fail(member_not_found_text());
    const Member& member = **loaded;

    // A negative discount raises the total, as the seller gave it; an overpayment is kept whole.
    const std::int64_t total = std::max<std::int64_t>(0, req.base_price - req.discount);
    // Kept as given, even above the total. With base price 500 and discount 50 the total is 450; a
    // discount of 600 would be cut off at a total of 0, and a discount of -50 gives 550.
    const std::int64_t paid = req.paid_amount;
    // A stored balance below 0 counts as no debt. Without carry_debt the old balance is not added,
    // and the update below overwrites it on the member row.
    const std::int64_t carried = req.carry_debt ? std::max<std::int64_t>(0, member.remaining_amount) : 0;
    std::int64_t remaining = 0;
    // The carried balance comes from the member row and was not range-checked here, hence the
    // checked addition. Total 450, paid 200 and carried 100 give 350. Paid 500 gives -50 + 100 =
    // 50, so an overpayment first eats into the old debt.
    if (__builtin_add_overflow(total - paid, carried, &remaining)) return fail(invalid_amount_text());
    // Clamped after the addition, not before, so that the surplus can reduce the carried debt.
    // What is left below 0 becomes 0: total 450, paid 500 and no debt store a remaining amount of
    // 0.
    remaining = std::max<std::int64_t>(0, remaining);
    const std::string status = payment_status_for(remaining, paid);
    // Taken once, so the subscription row and the payment entry carry the same instant.
    const std::int64_t now = now_ms();
    // A renewal without a package gets a session total of 0. The count is copied to the member row
    // below, so a later edit of the package does not by itself change it.
    const std::int64_t sessions_total =
        req.package_id ? query_i64(db, "SELECT sessions FROM packages WHERE id = ?1", *req.package_id) : 0;

    // The member row, the new subscription row and the payment entry belong together: a member
    // shown as renewed with no payment behind it would put the books out. An exception from one of
    // the writes leaves before the commit.
    Transaction transaction(db);
    // The values are bound by number, not by their place in the text: the id is ?10 and
    // sessions_total is ?11, so the id comes first in the argument list. paid_amount is replaced
    // rather than added to, and sessions_used starts again at 0, because these columns describe
    // the current period.
    db.execute("UPDATE members SET package_id = ?1, offer_id = ?2, subscription_price = ?3, discount_amount = ?4,\n"
               "       subscription_start_date = ?5, subscription_end_date = ?6, paid_amount = ?7,\n"
               "       remaining_amount = ?8, payment_status = ?9, sessions_total = ?11, sessions_used = 0\n"
               " WHERE id = ?10",
               req.package_id, req.offer_id, req.base_price, req.discount, req.start_date, req.end_date, paid,
               remaining, status, req.member_id, sessions_total);
    // The carried balance stays out of the period's own total.
    db.execute("INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date, base_price,\n"
               "                           discount, total, paid, kind, user_id, created_at)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'renewal', ?11, ?12)",
               new_id(), req.member_id, req.package_id, req.offer_id, req.start_date, req.end_date, req.base_price,
               req.discount, total, paid, session->user_id, now);
    // Reached with a paid amount of 0 as well, since just negative amounts were refused above. A
    // missing payment method is recorded as cash. The name and id come from the member as loaded
    // before the update.
    record_payment(db, PaymentEntry{member.id, member.full_name, "renewal", paid, req.payment_method.value_or("cash"),
                                    std::nullopt, std::nullopt, session->user_id, now});
    transaction.commit();
    // Written after the commit, so a renewal that did not go through leaves no audit entry, and
    // trouble here cannot undo the renewal.
    write_audit(db, session->user_id, "renew_member", "members", req.member_id,
                req.start_date + " \u2192 " + req.end_date);
    // The local member still holds the figures from before the update, so the answer has to be
    // read again.
    return reload_member(db, req.member_id);
}

// Takes up to the balance due and returns the member as stored afterwards. The amount actually
// taken may be lower than the amount asked for, and the answer does not state it separately; it
// shows in the ledger and audit entries.
Result<Member> collect_member_payment(AppState& state, const std::string& token, const std::string& member_id,
                                      std::int64_t amount, const std::optional<std::string>& method,
                                      const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // Either right is enough, so cashbox staff can take an instalment without being allowed to
    // edit members.
    if (auto denied = require_any_permission(*session, {{"members", "edit"}, {"cashbox", "create"}})) return *denied;
    if (auto hidden = ensure_member_visible(*session, member_id); !hidden) return hidden.take_error();
    // Zero is refused along with negative amounts: it would record a payment that changes nothing.
    if (amount <= 0 || !money_in_range(amount)) return fail(invalid_amount_text());
    Database& db = session->database();

    auto loaded = load_member(db, member_id);
    if (!loaded) return loaded.take_error();
    if (!*loaded) return fail(member_not_found_text());
    const Member& member = **loaded;

    const std::int64_t balance = member.remaining_amount;
    // Past this line the balance is at least 1, and so is the amount applied.
    if (balance <= 0) return fail(pick_text("لا توجد مديونية على هذا العضو", "This member has no balance due"));
    // More than the balance is not refused: only the balance is taken.
    const std::int64_t applied = std::min(amount, balance);
    // The stored paid amount was not range-checked here, so the sum is checked. With 200 already
    // paid, a balance of 350 and 500 offered, 350 is applied, paid becomes 550 and remaining 0.
    std::int64_t new_paid = 0;
    if (__builtin_add_overflow(member.paid_amount, applied, &new_paid)) return fail(invalid_amount_text());
    // Cannot fall below 0, because the amount applied is at most the balance.
    const std::int64_t new_remaining = balance - applied;

    // The member row, the subscription row and the ledger entry all move by the same applied
    // amount and have to be stored together to keep agreeing.
    Transaction transaction(db);
    db.execute("UPDATE members SET paid_amount = ?1, remaining_amount = ?2, payment_status = ?3 WHERE id = ?4",
               new_paid, new_remaining, payment_status_for(new_remaining, new_paid), member_id);
    // Credits the newest period; rowid settles a tie between two rows with the same created_at.
    // With no subscription row the subquery gives NULL and nothing is updated. A renewal leaves
    // carried debt out of total, so paid may pass it: total 450 with 100 carried and 200 paid
    // leaves 350 due, and collecting that brings paid to 550.
    db.execute("UPDATE subscriptions SET paid = paid + ?1\n"
               " WHERE id = (SELECT id FROM subscriptions WHERE member_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1)",
               applied, member_id);
    // Records the applied amount, not the amount offered, so the ledger matches what left the
    // balance.
    record_payment(db, PaymentEntry{member.id, member.full_name, "installment", applied, method.value_or("cash"), note,
                                    std::nullopt, session->user_id, now_ms()});
    transaction.commit();
    // As in a renewal, the audit entry comes after the commit and holds the applied amount as its
    // detail.
    write_audit(db, session->user_id, "collect_payment", "members", member_id, std::to_string(applied));
    return reload_member(db, member_id);
}

}  // namespace zarvo
