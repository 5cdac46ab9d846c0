/*
 * Changes one existing member on behalf of a logged-in user. Each public call first resolves the
 * token to a session, then checks the permission and whether this user may see the member, and
 * only after that writes. The edit and the deletion touch several tables and so run in a
 * transaction, while blocking and the session adjustment are single statements. The audit entry
 * comes last, so a refused or failed change leaves none.
 */
#include "members/member_edit.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/visible_member.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// A member keeps the card fee once charged; a first code is charged the club's current fee.
std::int64_t card_fee_for(const Database& db, const Member& stored, const Member& edited) {
    // Taking the code away also sets the fee to 0, so a code given in a later edit counts as a
    // first one. Swapping one code for another keeps the stored fee: 50 stays 50 even if the
    // setting is now 80.
    if (!edited.qr_code) return 0;
    if (stored.qr_code) return stored.qr_card_fee;
    return get_numeric_setting(db, "qr_card_fee", 0);
}

// Moves the card code in `qr_codes`: the old one is freed only where it still names this member.
void move_card_code(Database& db, const Member& stored, const Member& edited) {
    // Two absent codes compare equal as well, so an edit that leaves the card alone never touches
    // `qr_codes`.
    if (stored.qr_code == edited.qr_code) return;
    if (stored.qr_code) {
        db.execute("UPDATE qr_codes SET assigned_member_id = NULL WHERE code = ?1 AND assigned_member_id = ?2",
                   *stored.qr_code, edited.id);
    }
    if (edited.qr_code) assign_member_code(db, edited.id, *edited.qr_code);
}

// The limit is spelled out in both languages, so a change to `max_session_adjustment` has to be
// made here too.
std::string adjustment_range_text() {
    return pick_text("التعديل لازم يكون بين -1,000,000 و 1,000,000 حصة",
                     "The change must be between -1,000,000 and 1,000,000 sessions");
}

}  // namespace

// Checks the typed form against the stored member, then writes the member row, the latest
// subscription period, the ledger and the card code as one transaction. The payment status, card
// fee and session counts are worked out here, and whatever the form sends for them is ignored.
Result<void> update_member(AppState& state, const std::string& token, const Member& typed,
                           const std::optional<std::string>& payment_method) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    // Digits are folded before anything else, so the code comparison and the stored phone and code
    // all use the same form.
    const Member member = with_ascii_digits(typed);
    if (auto visible = ensure_member_visible(*session, member.id); !visible) return visible.take_error();
    // The check above goes by the member's id; this one looks at the gender the form would write,
    // so a scoped account cannot move a member out of its own scope.
    if (session->gender_scope && member.gender != *session->gender_scope) {
        return fail(pick_text("مسموح لك تضيف أعضاء من نفس النوع المحدد لحسابك بس",
                              "You can only add members of the gender set for your account"));
    }
    Database& db = session->database();
    auto loaded = load_member(db, member.id);
    if (!loaded) return loaded.take_error();
    if (!*loaded) return fail(member_not_found_text());
    // Refers into `loaded` and holds the values from before the edit. The fee, the paid
    // difference, the package comparison and the code move all depend on that.
    const Member& stored = **loaded;

    const std::string full_name = trim_copy(member.full_name);
    const std::string phone_number = trim_copy(member.phone_number);
    if (full_name.empty() || phone_number.empty()) return fail(name_and_phone_required_text());
    if (auto invalid = check_member_values(member)) return *invalid;
    // 500 typed over 300 stored gives 200, booked below as an installment; 300 over 500 gives
    // -200, booked as an adjustment.
    std::int64_t paid_change = 0;
    // The typed amount has passed its range check, but the stored one is not checked here, so the
    // subtraction guards itself.
    if (__builtin_sub_overflow(member.paid_amount, stored.paid_amount, &paid_change)) {
        return fail(invalid_amount_text());
    }
    const std::int64_t card_fee = card_fee_for(db, stored, member);
    const std::string status = payment_status_for(member.remaining_amount, member.paid_amount);

    Transaction transaction(db);
    try {
        // Loyalty points, block state and creation time are left out, so values the form carries
        // for them change nothing.
        db.execute("UPDATE members SET full_name = ?1, gender = ?2, phone_number = ?3, subscription_price = ?4,\n"
                   "       subscription_start_date = ?5, subscription_end_date = ?6, package_id = ?7, offer_id = ?8,\n"
                   "       qr_code = ?9, qr_card_fee = ?10, vip_status = ?11, paid_amount = ?12,\n"
                   "       remaining_amount = ?13, payment_status = ?14, photo = ?15, birth_date = ?16, goal = ?17,\n"
                   "       notes = ?18, discount_amount = ?19\n"
                   " WHERE id = ?20",
                   full_name, member.gender, phone_number, member.subscription_price, member.subscription_start_date,
                   member.subscription_end_date, member.package_id, member.offer_id, member.qr_code, card_fee,
                   member.vip_status, member.paid_amount, member.remaining_amount, status, member.photo,
                   member.birth_date, member.goal, member.notes, member.discount_amount, member.id);
    } catch (const DbError& error) {
        // SQLite names the broken constraint only in its message text. Returning here leaves
        // before the commit; any other database error goes on to the caller.
        if (std::string_view(error.what()).find("UNIQUE") != std::string_view::npos) {
            return fail(pick_text("هذا الكود مستخدم لعضو آخر", "This code is used by another member"));
        }
        throw;
    }
    // A package change starts the session count over, even for a package with as many sessions.
    if (stored.package_id != member.package_id) {
        // Moving from a pack of 12 with 5 used to a pack of 8 gives 8 total and 0 used; having no
        // package gives 0. Saving with the same package skips this, so manual adjustments survive.
        const std::int64_t sessions =
            member.package_id ? query_i64(db, "SELECT sessions FROM packages WHERE id = ?1", *member.package_id) : 0;
        db.execute("UPDATE members SET sessions_total = ?1, sessions_used = 0 WHERE id = ?2", sessions, member.id);
    }
    // Only the newest period follows the edit, with `rowid` settling equal creation times; older
    // ones stay as history. The total is what is paid plus what is left: 300 paid and 200
    // remaining give 500. A member without a period matches no row.
    db.execute("UPDATE subscriptions SET package_id = ?1, offer_id = ?2, start_date = ?3, end_date = ?4,\n"
               "       base_price = ?5, discount = ?6, total = ?7, paid = ?8\n"
               " WHERE id = (SELECT id FROM subscriptions WHERE member_id = ?9 ORDER BY created_at DESC, rowid DESC LIMIT 1)",
               member.package_id, member.offer_id, member.subscription_start_date, member.subscription_end_date,
               member.subscription_price, member.discount_amount, member.remaining_amount + member.paid_amount,
               member.paid_amount, member.id);
    // The ledger books the change of the amount paid, so the cashbox matches the edited member.
    record_payment(db, PaymentEntry{member.id, member.full_name, paid_change > 0 ? "installment" : "adjustment",
                                    paid_change, payment_method.value_or("cash"),
                                    pick_text("تعديل بيانات العضو", "Member details edited"), std::nullopt,
                                    session->user_id, now_ms()});
    // Runs after the member row has accepted the new code, so a code held by another member has
    // already been refused.
    move_card_code(db, stored, member);
    transaction.commit();
    write_audit(db, session->user_id, "update_member", "members", member.id, member.full_name);
    return done;
}

// Blocking an already blocked member replaces the reason, and blocking without one stores NULL.
Result<void> set_member_block(AppState& state, const std::string& token, const std::string& member_id, bool blocked,
                              const std::optional<std::string>& reason) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    auto member = load_visible_member(*session, member_id);
    if (!member) return member.take_error();
    Database& db = session->database();

    // Lifting a block clears the reason with it.
    const std::optional<std::string> stored_reason = blocked ? reason : std::nullopt;
    db.execute("UPDATE members SET blocked = ?1, block_reason = ?2 WHERE id = ?3", blocked ? 1 : 0, stored_reason,
               member_id);
    // The audit gets the reason as sent, even on unblocking, where the member row drops it.
    write_audit(db, session->user_id, blocked ? "block_member" : "unblock_member", "members", member_id, reason);
    return done;
}

// Adds `delta` to the member's session total, or takes it away when negative.
Result<void> adjust_sessions(AppState& state, const std::string& token, const std::string& member_id,
                             std::int64_t delta) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    // Compared with both bounds rather than by absolute value, since the lowest 64-bit number has
    // no positive counterpart.
    if (delta < -max_session_adjustment || delta > max_session_adjustment) {
        return fail(adjustment_range_text());
    }
    auto member = load_visible_member(*session, member_id);
    if (!member) return member.take_error();
    std::int64_t unchecked_total = 0;
    // The sum serves only as an overflow test, because SQLite would turn an overflowing integer
    // sum into a floating-point value. The statement below adds to the total in the row itself: 5
    // with -8 ends at 0.
    if (__builtin_add_overflow(member->sessions_total, delta, &unchecked_total)) return fail(adjustment_range_text());
    Database& db = session->database();

    // The pack never drops below 0; sessions already used stay as they are.
    db.execute("UPDATE members SET sessions_total = MAX(0, sessions_total + ?1) WHERE id = ?2", delta, member_id);
    write_audit(db, session->user_id, "adjust_sessions", "members", member_id, std::to_string(delta));
    return done;
}

// The member is loaded before the deletion both to check visibility and to keep the name for the
// audit entry, which is written once the row is gone.
Result<void> delete_member(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "delete")) return *denied;
    auto member = load_visible_member(*session, id);
    if (!member) return member.take_error();
    Database& db = session->database();

    // The member's codes go back to their batches; visits, freezes, periods, measurements, plans and
    // appointments go with the member through the cascading references; the ledger keeps its rows.
    Transaction transaction(db);
    // Matches on the member rather than on the code in the member's row, so every code still
    // assigned to this member is freed.
    db.execute("UPDATE qr_codes SET assigned_member_id = NULL WHERE assigned_member_id = ?1", id);
    db.execute("DELETE FROM members WHERE id = ?1", id);
    transaction.commit();
    write_audit(db, session->user_id, "delete_member", "members", id, member->full_name);
    return done;
}

}  // namespace zarvo
